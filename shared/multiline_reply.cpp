// SPDX-License-Identifier: MIT
#include "shared/multiline_reply.h"

namespace {

// Appending stops here; a reply that reaches CutPosition without its
// terminator is closed. Closing adds at most CR LF and the zero, which still
// fit in the collection.
constexpr int AppendLimit = 4092;
constexpr int CutPosition = 4091;
static_assert(AppendLimit + 3 <= static_cast<int>(ReplyCollectionSize));

constexpr std::string_view Terminator = "\r\n.\r\n";

}  // namespace

void MultilineReply::Clear() {
    buffer_.fill(0);
    position_ = 0;
    complete_ = false;
    cut_ = false;
}

void MultilineReply::Append(char c) {
    buffer_[position_++] = c;
    buffer_[position_] = 0;
}

bool MultilineReply::EndsWithTerminator() const {
    return position_ >= static_cast<int>(Terminator.size()) &&
           Text().substr(position_ - Terminator.size()) == Terminator;
}

void MultilineReply::Close() {
    const int p = position_;
    const bool endsLikeTerminator = (p >= 3 && buffer_[p - 3] == '\r') ||
                                    (p >= 2 && buffer_[p - 2] == '\n') || (p >= 1 && buffer_[p - 1] == '.');
    if (!endsLikeTerminator) {
        Append('\r');
        Append('\n');
    }
    buffer_[position_] = 0;
    complete_ = true;
    cut_ = true;
}

std::size_t MultilineReply::SkipRest(std::string_view chars) {
    for (std::size_t i = 0; i < chars.size(); ++i) {
        recent_.push_back(chars[i]);
        if (recent_.size() > Terminator.size()) recent_.erase(0, 1);
        if (recent_ == Terminator) {
            restPending_ = false;
            recent_.clear();
            return i + 1;
        }
    }
    return chars.size();
}

int CollectMultilineReply(MultilineReply& reply, std::string_view chunk) {
    if (reply.complete_) reply.Clear();
    if (reply.restPending_) chunk.remove_prefix(reply.SkipRest(chunk));

    std::size_t used = 0;
    while (used < chunk.size() && reply.position_ < AppendLimit) {
        reply.Append(chunk[used++]);
        if (chunk[used - 1] == '\n' && reply.EndsWithTerminator()) {
            reply.complete_ = true;
            return -1;
        }
    }
    if (reply.position_ < CutPosition) return reply.position_;

    // Cut: remember the last characters so that a terminator split across the
    // cut is still recognised, then skip what is left of this chunk.
    const std::string_view text = reply.Text();
    reply.recent_.assign(text.substr(text.size() - (Terminator.size() - 1)));
    reply.restPending_ = true;
    reply.SkipRest(chunk.substr(used));
    reply.Close();
    return -1;
}

void CloseMultilineReply(MultilineReply& reply) {
    if (!reply.complete_) reply.Close();
}
