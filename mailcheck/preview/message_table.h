// SPDX-License-Identifier: MIT
#pragma once
// The preview's table of message headers and the pure rules around it: the
// size from a LIST reply, the Date/From/Subject of a header text, the totals
// of a STAT reply, the message text of a TOP reply, the view window's title
// and text, the names of downloaded files, the check of a base name, and
// header values made fit for display. No window, no global state.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace mailcheck {

inline constexpr int MessageTableSize = 500;  // messages beyond the 500th are not listed
inline constexpr std::size_t DateFieldSize = 80;
inline constexpr std::size_t SubjectFieldSize = 1024;
inline constexpr std::size_t SizeFieldSize = 80;
inline constexpr std::size_t FromFieldSize = 1024;
inline constexpr std::size_t MaxListReply = 80;      // a LIST reply this long or longer is ignored
inline constexpr std::size_t MaxHeaderText = 4096;   // a longer header text is ignored
inline constexpr std::size_t MaxMessageText = 4096;  // what a view or download gathers of a TOP reply

// What the query saw of a message, so that a later session, whose numbers
// may have moved since, can tell whether a number still names it: the size
// LIST gave and the header block "TOP n 0" gave (a digest of the lines kept
// and the length of the whole answer). Not known when TOP gave no headers.
struct MessagePrint {
    bool known = false;
    std::string size;
    std::uint64_t headerDigest = 0;
    std::size_t headerBytes = 0;
    bool operator==(const MessagePrint&) const = default;
};

// The print of a message from its LIST size and its "TOP n 0" answer.
MessagePrint PrintOf(std::string_view size, std::string_view headerText, std::size_t headerBytes);

// One listed message. The texts are the raw header values, each cut to its
// field size less one; uid is the server's unique id when it offers UIDL.
struct MessageEntry {
    std::string date;
    std::string subject;
    std::string size;
    std::string from;
    std::string uid;
    MessagePrint print;
    bool tooLarge = false;  // its header was not read: the server's answer broke the limits
};

// What the list shows for a message whose header answer broke the limits.
inline constexpr const char* TooLargeFrom = "(message too large to list)";
inline constexpr const char* TooLargeSubject =
    "Not listed: the server's answer for its header is over 1 MiB or has a line over 64 KiB.";

// Index i holds message number i + 1 of the last query.
class MessageTable {
public:
    MessageEntry& operator[](int index) { return entries_.at(static_cast<std::size_t>(index)); }
    const MessageEntry& operator[](int index) const { return entries_.at(static_cast<std::size_t>(index)); }
    void Clear();

private:
    std::array<MessageEntry, MessageTableSize> entries_;
};

// Empties every field of every entry.
void ClearMessageTable(MessageTable& table);

// "+OK 3 1200" fills entry index's Size with "1200". Replies of 4 characters
// or fewer, or of 80 or more, are ignored; without a second blank Size is empty.
void ParseListSize(MessageTable& table, int index, std::string_view reply);
void ParseListSize(MessageEntry& entry, std::string_view reply);

// Fills entry index's Date, From and Subject with the rest of the line after
// the first "Date: ", "From: " and "Subject: " anywhere in the text (so a
// "Reply-From: " before the sender wins), or "Unknown". A text longer than
// 4096 characters is ignored.
void ParseHeaderFields(MessageTable& table, int index, std::string_view text);
void ParseHeaderFields(MessageEntry& entry, std::string_view text);

// The entry of a message too large to list: its header fields say so, and
// it has no print.
void MarkTooLarge(MessageEntry& entry);

// The STAT reply's totals for the two fields: after "+OK ", without CR and LF,
// split at the first blank.
std::pair<std::string, std::string> StatTotals(std::string_view statReply);
// The number of messages to list from a STAT reply, at most 500.
int ListedMessageCount(std::string_view statReply);

// A TOP reply as gathered (status line, lines, "." line) without its status
// line (the text begins with the LF that ended it) and without the CR LF "."
// CR LF at its end.
std::string MessageTextFromTop(std::string_view reply);

// The view window's title: "View mail (max. N lines) From : " and the sender.
std::string ViewTitle(int maxLines, std::string_view text);
// The text a view window shows: a trailing "." (last or second-last character) cut off.
std::string ViewText(std::string_view text);

// base + ".clm" for k = 0, base + k + ".clm" after that.
std::string DownloadFileName(const std::string& baseName, int k);

// The check of a base name typed in the dialog: empty, no folder part, a
// folder that does not exist. The text of the warning, or nullopt when it will do.
std::optional<std::string> CheckBaseName(const std::string& baseName);

// A raw header value as the list and the fields show it (ISO 8859-1, the
// window's text): encoded words (RFC 2047) decoded, control characters and
// characters without an 8-bit form shown as "?", never raw.
std::string DisplayHeaderValue(std::string_view raw);
// A message text as a view window shows it: lines end with LF, tabs stay,
// every other control character shows as "?".
std::string DisplayMessageText(std::string_view text);

}  // namespace mailcheck
