// SPDX-License-Identifier: MIT
#include "chat/transfer/transfer_format.h"

namespace chat::transfer {

// Does the arithmetic of cutting a file into chunks and matches acknowledgements piece by piece.
// ChunkLength builds on ChunkCount and LastChunkSize, so the lengths add up to the size: 20000
// bytes make 3 chunks of 8192, 8192 and 3616.
std::uint64_t ChunkCount(std::uint64_t size) { return size / ChunkSize + (size % ChunkSize != 0 ? 1 : 0); }

std::size_t LastChunkSize(std::uint64_t size) {
    if (size == 0) return 0;
    const std::size_t remainder = static_cast<std::size_t>(size % ChunkSize);
    return remainder == 0 ? ChunkSize : remainder;
}

std::size_t ChunkLength(std::uint64_t index, std::uint64_t size) {
    const std::uint64_t count = ChunkCount(size);
    if (index == 0 || index > count) return 0;
    return index == count ? LastChunkSize(size) : ChunkSize;
}

int ProgressPercent(std::uint64_t done, std::uint64_t count) {
    // Also catches a count of 0, since done is unsigned and so at least 0.
    if (done >= count) return 100;
    // done < count here, so the product needs at most 71 bits.
    return static_cast<int>(static_cast<unsigned __int128>(done) * 100 / count);
}

AcknowledgementReader::State AcknowledgementReader::Add(std::string_view bytes) {
    // Surplus bytes leave have_ unchanged, so Missing() cannot wrap below 0.
    if (bytes.size() > Missing()) {
        wrong_ = true;
    } else {
        if (bytes != Acknowledgement.substr(have_, bytes.size())) wrong_ = true;
        have_ += bytes.size();
    }
    // wrong_ stays set until Reset, so matching bytes that come later cannot turn a bad
    // acknowledgement into a complete one.
    if (wrong_) return State::Wrong;
    return have_ == Acknowledgement.size() ? State::Complete : State::Incomplete;
}

}  // namespace chat::transfer
