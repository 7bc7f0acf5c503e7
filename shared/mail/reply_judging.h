// SPDX-License-Identifier: MIT
#pragma once
// Judging POP3 and SMTP replies: pure functions on the reply text as it came
// from the server (one line without its CR LF, or the lines of a multi-line
// SMTP reply).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mail {

// POP3: a positive status line begins with "+OK".
bool IsPop3Positive(std::string_view line);

// "+OK 2 320" -> {2, 320}; nullopt when the counts are missing or not numbers.
struct MaildropSize {
    long long messages = 0;
    long long octets = 0;
    bool operator==(const MaildropSize&) const = default;
};
std::optional<MaildropSize> ParseStatReply(std::string_view line);

// One line of a LIST answer ("1 120") or a single-message LIST reply
// ("+OK 1 120").
struct MessageSize {
    long long number = 0;
    long long octets = 0;
    bool operator==(const MessageSize&) const = default;
};
std::optional<MessageSize> ParseListLine(std::string_view line);

// "+OK 2 abc-1" (the reply to "UIDL 2") or "2 abc-1" (a line of the UIDL
// listing) -> {2, "abc-1"}; nullopt without a number and an id.
struct MessageUid {
    long long number = 0;
    std::string uid;
    bool operator==(const MessageUid&) const = default;
};
std::optional<MessageUid> ParseUidlLine(std::string_view line);

// What may be shown of a refused PASS: "-ERR", the response code when it is
// one of RFC 2449 / RFC 3206 ("[AUTH]", "[IN-USE]" ...), and a reason of our
// own. The server's free text is never passed on, since it may hold the
// password in any form; only whether it mentions "Password" or "password"
// survives, as "The password was refused." against "The login was refused.".
std::string ShownPasswordRefusal(std::string_view reply);

// True when a capability list (CAPA's lines, or EHLO's lines with their
// "250-"/"250 " prefix) names `keyword` as a whole first word, in any case.
bool HasCapability(const std::vector<std::string>& lines, std::string_view keyword);

// SMTP: the three-digit code at the start of a reply line, or -1.
int SmtpReplyCode(std::string_view line);
// A line that ends an SMTP reply: code followed by a blank or by nothing.
bool IsSmtpLastLine(std::string_view line);
// A line that continues an SMTP reply: code followed by "-".
bool IsSmtpContinuationLine(std::string_view line);
// The line begins with `prefix` exactly, such as "250 " or "354 ".
bool ReplyStartsWith(std::string_view line, std::string_view prefix);
// 2xx and 3xx replies are positive.
bool IsSmtpPositive(int code);

// The AUTH mechanisms an EHLO reply offers ("250-AUTH PLAIN LOGIN"), upper case.
std::vector<std::string> SmtpAuthMechanisms(const std::vector<std::string>& ehloLines);

}  // namespace mail
