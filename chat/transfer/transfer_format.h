// SPDX-License-Identifier: MIT
#pragma once
// The file connection's format: chunk sizes and counts, the acknowledgement,
// and the progress percentage.
//
// The offering side connects and sends the file in chunks of ChunkSize bytes
// (the last one holds the remainder); after receiving and writing each chunk
// the accepting side sends one Acknowledgement; the offering side keeps at
// most a window of chunks sent and not yet acknowledged.
// There is no header and no end marker: both sides know the size from the
// offer. Sizes and counts are 64-bit, so files above 4 GiB go across.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace chat::transfer {

inline constexpr std::size_t ChunkSize = 8192;

// "[@](@)!O]" and its NUL: exactly 10 bytes on the wire.
inline constexpr std::string_view Acknowledgement{"[@](@)!O]\0", 10};

// Chunks a file of `size` bytes is sent in: size / 8192, plus one for a
// remainder. An empty file has no chunks.
std::uint64_t ChunkCount(std::uint64_t size);

// The length of the last chunk: the size when it is at most 8192, otherwise
// the size modulo 8192, or 8192 when that is 0. 0 for an empty file.
std::size_t LastChunkSize(std::uint64_t size);

// The length of chunk `index` (counting from 1) of a file of `size` bytes;
// 0 for an index outside 1..ChunkCount(size).
std::size_t ChunkLength(std::uint64_t index, std::uint64_t size);

// done * 100 / count, integer division, at most 100. A transfer without
// chunks is complete: 100, never a division by 0.
int ProgressPercent(std::uint64_t done, std::uint64_t count);

// Collects the acknowledgement from reads of any size. The sender asks the
// socket for at most Missing() bytes at a time, so bytes of a later message
// are never taken in.
class AcknowledgementReader {
public:
    enum class State { Incomplete, Complete, Wrong };

    // Adds received bytes; more than Missing() counts as Wrong.
    State Add(std::string_view bytes);
    std::size_t Missing() const { return Acknowledgement.size() - have_; }
    void Reset() {
        have_ = 0;
        wrong_ = false;
    }

private:
    std::size_t have_ = 0;
    bool wrong_ = false;
};

}  // namespace chat::transfer
