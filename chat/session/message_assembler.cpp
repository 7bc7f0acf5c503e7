// SPDX-License-Identifier: MIT
#include "chat/session/message_assembler.h"

#include <algorithm>

#include "chat/session/wire_message.h"

namespace chat::wire {

// Collects bytes in pending_ across reads and yields a message when its end is found. Feed walks
// through one read, Append adds a piece within the size limit, and Yield hands the text over and
// empties pending_. The encrypted_ flag and drop_ carry over between reads, so the reads must come
// in stream order, with Reset before a new stream.
static_assert(MessageAssembler::MaxMessageText + 1 == MessageBufferSize);

std::vector<ReceivedMessage> MessageAssembler::Feed(std::string_view read) {
    std::vector<ReceivedMessage> out;
    Feed(read, out);
    return out;
}

void MessageAssembler::Reset() {
    pending_.clear();
    encrypted_ = false;
    drop_ = Drop::None;
}

// pending_ alone is not enough: after an overflow it is empty while the rest is still being
// dropped.
bool MessageAssembler::HasPartial() const { return !pending_.empty() || encrypted_ || drop_ != Drop::None; }

// The prefix may be split between reads: with "6.66." pending, the first 5 characters are compared
// there and the other 7 at the start of more.
bool MessageAssembler::BeginsEncrypted(std::string_view more) const {
    const std::size_t prefix = EncryptedPrefix.size();
    if (pending_.size() + more.size() < prefix) return false;
    const std::size_t fromPending = std::min(pending_.size(), prefix);
    return std::string_view(pending_).substr(0, fromPending) == EncryptedPrefix.substr(0, fromPending) &&
           more.substr(0, prefix - fromPending) == EncryptedPrefix.substr(fromPending);
}

void MessageAssembler::Yield(std::vector<ReceivedMessage>& out, bool truncated) {
    out.push_back(ReceivedMessage{std::move(pending_), truncated});
    pending_.clear();
}

bool MessageAssembler::Append(std::string_view piece, std::vector<ReceivedMessage>& out) {
    // Cannot wrap below zero, as pending_ never grows past MaxMessageText. With 4000 bytes pending
    // and a piece of 200, 95 are added and 105 dropped.
    const std::size_t room = MaxMessageText - pending_.size();
    if (piece.size() <= room) {
        pending_.append(piece);
        return true;
    }
    pending_.append(piece.substr(0, room));
    // Tested before Yield empties pending_. The flag may still be false here, because Feed sets it
    // only once a NUL turns up.
    const bool encrypted = encrypted_ || std::string_view(pending_).starts_with(EncryptedPrefix);
    Yield(out, true);
    encrypted_ = false;
    drop_ = encrypted ? Drop::ToReadEndingInNul : Drop::ToNul;
    return false;
}

void MessageAssembler::Feed(std::string_view read, std::vector<ReceivedMessage>& out) {
    const bool endsWithNul = !read.empty() && read.back() == '\0';
    std::size_t at = 0;
    while (at < read.size()) {
        if (drop_ == Drop::ToReadEndingInNul) {
            if (endsWithNul) drop_ = Drop::None;
            return;
        }
        if (drop_ == Drop::ToNul) {
            const std::size_t nul = read.find('\0', at);
            if (nul == std::string_view::npos) return;
            drop_ = Drop::None;
            at = nul + 1;
            continue;
        }
        if (!encrypted_) {
            const std::size_t nul = read.find('\0', at);
            const std::string_view piece =
                read.substr(at, nul == std::string_view::npos ? std::string_view::npos : nul - at);
            // Without a NUL both kinds of line are simply appended, so the choice can wait until
            // one arrives.
            if (nul != std::string_view::npos && BeginsEncrypted(piece)) {
                encrypted_ = true;  // taken up below, from `at`
            } else {
                if (!Append(piece, out)) {
                    // The cut text's own NUL ends the dropping at once.
                    if (nul == std::string_view::npos) return;
                    if (drop_ == Drop::ToNul) drop_ = Drop::None;
                    at = nul + 1;
                    continue;
                }
                if (nul == std::string_view::npos) return;
                // Two NULs in a row yield an empty message.
                Yield(out, false);
                at = nul + 1;
                continue;
            }
        }
        // An encrypted line runs to the end of a read that ends with a NUL.
        const std::string_view piece =
            read.substr(at, endsWithNul ? read.size() - 1 - at : std::string_view::npos);
        if (!Append(piece, out)) {
            // This read already ends with the closing NUL, so the next read starts a new message.
            if (endsWithNul) drop_ = Drop::None;
            return;
        }
        if (endsWithNul) {
            Yield(out, false);
            encrypted_ = false;
        }
        return;
    }
}

}  // namespace chat::wire
