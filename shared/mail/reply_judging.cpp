// SPDX-License-Identifier: MIT
#include "shared/mail/reply_judging.h"

#include <cctype>

namespace mail {

namespace {

// Turns raw POP3 and SMTP reply lines into yes/no answers, numbers and word lists, without
// touching a connection or keeping state between calls. The POP3 parsers share NextNumber, which
// moves a cursor through the line so that one call after another reads one field after another.
// The capability searches strip an EHLO prefix first and then compare words, while the tests for
// last and continuation lines rest on SmtpReplyCode. Unusable input is reported by value: nullopt,
// -1, false or an empty list.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// std::toupper is undefined for negative values other than EOF, and a plain char of 0x80 or above
// may be negative, hence the cast to unsigned char.
char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Upper(a[i]) != Upper(b[i])) return false;
    return true;
}

// Reads a decimal number of at most 15 digits starting at `at`, skipping blanks before it.
std::optional<long long> NextNumber(std::string_view s, std::size_t& at) {
    while (at < s.size() && s[at] == ' ') ++at;
    const std::size_t start = at;
    long long value = 0;
    while (at < s.size() && IsDigit(s[at]) && at - start < 15) value = value * 10 + (s[at++] - '0');
    // The digits must end at a blank or at the end of the line, so "12a" fails. A 16-digit number
    // fails too: the loop stops after 15 digits with another digit still ahead, which also keeps
    // `value` far from overflow.
    if (at == start || (at < s.size() && s[at] != ' ')) return std::nullopt;
    return value;
}

// The words are views into `s`, so they may be used only while the text behind it lives.
std::vector<std::string_view> Words(std::string_view s) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        const std::size_t start = i;
        while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
        if (i > start) words.push_back(s.substr(start, i - start));
    }
    return words;
}

// An EHLO line without its "250-" or "250 " prefix; CAPA lines stay as they are.
std::string_view CapabilityText(std::string_view line) {
    // "250-AUTH PLAIN" becomes "AUTH PLAIN", while "STLS" has no code and stays whole. The size
    // test comes first because line[3] is read.
    if (line.size() >= 4 && SmtpReplyCode(line) >= 0 && (line[3] == '-' || line[3] == ' '))
        return line.substr(4);
    return line;
}

}  // namespace

bool IsPop3Positive(std::string_view line) { return line.substr(0, 3) == "+OK"; }

std::optional<MaildropSize> ParseStatReply(std::string_view line) {
    if (!IsPop3Positive(line)) return std::nullopt;
    // Starts right behind "+OK". For "+OK 2 320" the first call stops at index 5, the blank before
    // 320, and the second call goes on from there.
    std::size_t at = 3;
    const auto messages = NextNumber(line, at);
    if (!messages) return std::nullopt;
    const auto octets = NextNumber(line, at);
    if (!octets) return std::nullopt;
    return MaildropSize{*messages, *octets};
}

std::optional<MessageSize> ParseListLine(std::string_view line) {
    // Dropping "+OK" lets the same steps read a listing line and a single-message reply; only the
    // local view is shortened.
    if (IsPop3Positive(line)) line.remove_prefix(3);
    std::size_t at = 0;
    const auto number = NextNumber(line, at);
    if (!number) return std::nullopt;
    const auto octets = NextNumber(line, at);
    if (!octets) return std::nullopt;
    return MessageSize{*number, *octets};
}

std::optional<MessageUid> ParseUidlLine(std::string_view line) {
    if (IsPop3Positive(line)) line.remove_prefix(3);
    std::size_t at = 0;
    const auto number = NextNumber(line, at);
    if (!number) return std::nullopt;
    while (at < line.size() && line[at] == ' ') ++at;
    // The id is everything up to the next blank. "2 abc-1" gives "abc-1", and "2 " gives nullopt
    // because nothing follows the blank.
    const std::size_t start = at;
    while (at < line.size() && line[at] != ' ') ++at;
    if (at == start) return std::nullopt;
    return MessageUid{*number, std::string(line.substr(start, at - start))};
}

std::string ShownPasswordRefusal(std::string_view reply) {
    struct Known {
        std::string_view code;
        std::string_view reason;
    };
    static constexpr Known Codes[] = {
        {"IN-USE", "The mailbox is in use."},
        {"LOGIN-DELAY", "Logged in too recently: try again later."},
        {"SYS/TEMP", "The server has a passing problem."},
        {"SYS/PERM", "The server has a lasting problem."},
    };
    const bool mentionsPassword =
        reply.find("Password") != std::string_view::npos || reply.find("password") != std::string_view::npos;
    std::string_view rest = reply.substr(0, 4) == "-ERR" ? reply.substr(4) : std::string_view{};
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    // Stays empty when the bracket is absent or not closed, which leads to one of the general
    // reasons. "[IN-USE] busy" has its "]" at index 7, so six characters from index 1 are taken.
    std::string_view code;
    if (rest.starts_with('[')) {
        const std::size_t close = rest.find(']');
        if (close != std::string_view::npos) code = rest.substr(1, close - 1);
    }
    std::string shown = "-ERR";
    // AUTH is not in the table because it has no reason of its own: "-ERR [AUTH] bad password"
    // becomes "-ERR [AUTH] The password was refused.".
    if (code == "AUTH") shown += " [AUTH]";
    for (const Known& known : Codes) {
        // The text is taken from the table and not from the reply, so nothing the server wrote is
        // copied.
        if (code == known.code)
            return shown + " [" + std::string(known.code) + "] " + std::string(known.reason);
    }
    return shown + (mentionsPassword ? " The password was refused." : " The login was refused.");
}

bool HasCapability(const std::vector<std::string>& lines, std::string_view keyword) {
    for (const std::string& line : lines) {
        const auto words = Words(CapabilityText(line));
        if (!words.empty() && EqualNoCase(words.front(), keyword)) return true;
    }
    return false;
}

int SmtpReplyCode(std::string_view line) {
    if (line.size() < 3 || !IsDigit(line[0]) || !IsDigit(line[1]) || !IsDigit(line[2])) return -1;
    // Codes outside 200 to 599 count as no code at all, which makes ReadReply in the SMTP session
    // treat such a line as malformed.
    if (line[0] < '2' || line[0] > '5') return -1;
    return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
}

bool IsSmtpLastLine(std::string_view line) {
    // A bare "250" ends a reply too; testing the size first keeps line[3] inside the line.
    return SmtpReplyCode(line) >= 0 && (line.size() == 3 || line[3] == ' ');
}

bool IsSmtpContinuationLine(std::string_view line) {
    return SmtpReplyCode(line) >= 0 && line.size() > 3 && line[3] == '-';
}

bool ReplyStartsWith(std::string_view line, std::string_view prefix) {
    return line.substr(0, prefix.size()) == prefix;
}

bool IsSmtpPositive(int code) { return code >= 200 && code < 400; }

std::vector<std::string> SmtpAuthMechanisms(const std::vector<std::string>& ehloLines) {
    std::vector<std::string> mechanisms;
    for (const std::string& line : ehloLines) {
        auto words = Words(CapabilityText(line));
        // Some servers still announce "AUTH=PLAIN LOGIN".
        if (!words.empty() && words.front().size() > 5 && EqualNoCase(words.front().substr(0, 5), "AUTH=")) {
            // "AUTH=PLAIN LOGIN" leaves "PLAIN" as the first word, so both forms go on as a plain
            // list of names.
            words.front().remove_prefix(5);
        } else if (!words.empty() && EqualNoCase(words.front(), "AUTH")) {
            words.erase(words.begin());
        } else {
            continue;
        }
        for (const auto word : words) {
            std::string upper;
            for (const char c : word) upper.push_back(Upper(c));
            bool seen = false;
            // A server may announce a mechanism in both forms. Comparing after the change to upper
            // case keeps one entry for it, in the order first seen.
            for (const auto& m : mechanisms) seen = seen || m == upper;
            if (!seen) mechanisms.push_back(upper);
        }
    }
    return mechanisms;
}

}  // namespace mail
