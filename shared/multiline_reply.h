// SPDX-License-Identifier: MIT
#pragma once
// Gathering of a multi-line mail-server reply (the answer to TOP) that arrives
// in chunks: the reply ends with CR LF "." CR LF, and at most about 4 KB of it
// are kept.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

constexpr std::size_t ReplyCollectionSize = 4096;

// The collection of one reply. Text() is exactly what was gathered since the
// collection was last emptied, so bytes of an earlier, longer reply can never
// reappear in a later one.
class MultilineReply {
public:
    // Empties the collection for the next reply. A reply that was cut at the
    // limit stays "unfinished" across Clear: its remaining lines are skipped
    // by the next CollectMultilineReply instead of being taken as the start
    // of the next reply.
    void Clear();

    int Position() const { return position_; }
    // The reply has ended: terminator seen, cut at the limit, or closed after
    // the server fell silent.
    bool Complete() const { return complete_; }
    // The reply was closed without its terminator (limit or silence).
    bool WasCut() const { return cut_; }
    // A reply cut at the limit whose terminator has not arrived yet.
    bool RestPending() const { return restPending_; }
    std::string_view Text() const { return {buffer_.data(), static_cast<std::size_t>(position_)}; }

private:
    friend int CollectMultilineReply(MultilineReply& reply, std::string_view chunk);
    friend void CloseMultilineReply(MultilineReply& reply);

    void Append(char c);
    bool EndsWithTerminator() const;
    void Close();
    // Feeds characters of the unfinished reply; returns how many were
    // consumed (up to and including its terminator, or all of them).
    std::size_t SkipRest(std::string_view chars);

    std::array<char, ReplyCollectionSize> buffer_{};
    int position_ = 0;
    bool complete_ = false;
    bool cut_ = false;
    bool restPending_ = false;
    std::string recent_;  // the last (up to 4) characters of a cut reply
};

// Appends exactly the characters of one received chunk to the collection.
// Returns the new position while the reply goes on, or -1 when it is
// complete: the terminator CR LF "." CR LF was appended (a zero follows it),
// or the position reached 4091 (appending stops at 4092) and the text was
// closed as CloseMultilineReply does. Characters of the chunk behind the cut
// are skipped up to the reply's terminator, and so are the first characters
// of later chunks while RestPending(). Calling it again after -1 starts the
// next reply in an emptied collection.
int CollectMultilineReply(MultilineReply& reply, std::string_view chunk);

// Ends the gathering when the server has fallen silent: the text is closed at
// the position and, unless its third-last character is CR, its second-last
// LF or its last ".", CR LF is appended.
void CloseMultilineReply(MultilineReply& reply);
