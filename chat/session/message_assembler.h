// SPDX-License-Identifier: MIT
#pragma once
// Cuts the byte stream of the chat connection into messages, one read at a time.
//
// A message ends at a NUL byte. Every complete message in a read is yielded,
// also those after the first NUL, so no line is lost when a partner's
// messages arrive together; a read that ends in the middle of a message
// yields nothing for it until a later read completes it.
//
// An encrypted line (one that begins with "6.66.66.999<") may carry NUL bytes
// in its cipher text, so it is not ended by its first NUL: it runs to the end
// of the first read that ends with a NUL, as the partner sent it in one block.
// A NUL inside the cipher text that happens to end a read ends the line there
// and the rest arrives as a further message.
//
// A message is at most MessageBufferSize bytes with its NUL. What goes beyond
// is cut: the first MessageBufferSize - 1 bytes are yielded as the message
// (marked truncated) and the rest is dropped up to the next NUL (for an
// encrypted line: to the end of the next read that ends with a NUL).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace chat::wire {

struct ReceivedMessage {
    // The message without its terminating NUL. Only an encrypted line can hold
    // NUL bytes; TextOf() gives the text up to the first one.
    std::string bytes;
    bool truncated = false;
    // The bytes it took on the wire, terminator included (what the decryption
    // is handed).
    std::size_t ByteCount() const { return bytes.size() + 1; }
};

class MessageAssembler {
public:
    // The longest message text, without its NUL.
    static constexpr std::size_t MaxMessageText = 4095;

    // Takes the bytes of one read and appends every message it completes.
    void Feed(std::string_view read, std::vector<ReceivedMessage>& out);
    std::vector<ReceivedMessage> Feed(std::string_view read);

    // Forgets any partial message (for a new connection).
    void Reset();
    // A message has begun but is not complete yet (or is being dropped).
    bool HasPartial() const;

private:
    enum class Drop { None, ToNul, ToReadEndingInNul };

    bool BeginsEncrypted(std::string_view more) const;
    // Adds bytes to the message being built; false when it overflowed, in
    // which case the cut message was yielded and dropping has begun.
    bool Append(std::string_view piece, std::vector<ReceivedMessage>& out);
    void Yield(std::vector<ReceivedMessage>& out, bool truncated);

    std::string pending_;
    bool encrypted_ = false;  // pending_ is an encrypted line
    Drop drop_ = Drop::None;
};

}  // namespace chat::wire
