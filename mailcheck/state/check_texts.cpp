// SPDX-License-Identifier: MIT
#include "mailcheck/state/check_texts.h"

#include "shared/mail/hail_markers.h"

namespace mailcheck {
namespace {

constexpr std::size_t HeaderLimit = 4096;

// Skips the four characters of "+OK ". A reply of four characters or fewer gives an empty view,
// which callers can read without a range error.
std::string_view AfterStatusWord(std::string_view reply) {
    return reply.size() > 4 ? reply.substr(4) : std::string_view{};
}

// Cuts by bytes, and leaves shorter texts unchanged.
std::string Limited(std::string text) {
    if (text.size() > StatusTextLimit) text.resize(StatusTextLimit);
    return text;
}

}  // namespace

// Each pair is a frequency in Hz and a duration in ms; this tune lasts 300 ms and the next one 550
// ms. The extern declarations in the header give these const objects external linkage, which they
// would otherwise lack.
const std::vector<Note> MailTune = {{900, 50}, {1200, 50}, {1500, 50}, {900, 50}, {1200, 50}, {1500, 50}};
const std::vector<Note> HailTune = {{1200, 50}, {1800, 100}, {2000, 200}, {1800, 150}, {1200, 50}};

std::string StatusFromStat(std::string_view statReply) {
    const std::string_view rest = AfterStatusWord(statReply);
    std::string status(StatusPrefix);
    // Only the first character is tested, so "+OK 0 0" becomes "CL : NO messages". StatusSaysMail
    // relies on this exact "NO" after the prefix.
    if (!rest.empty() && rest[0] == '0') return status + "NO messages";
    const std::size_t blank = rest.find(' ');
    // Without a blank, substr receives npos and takes the whole rest. "+OK 3 1200" ends up as "CL
    // : 3 message(s)"; the size after the count is not shown.
    status.append(rest.substr(0, blank));
    if (blank != std::string_view::npos) status += " message(s)";
    return Limited(std::move(status));
}

long long MessageCountFromStat(std::string_view statReply, long long limit) {
    long long count = 0;
    for (char c : AfterStatusWord(statReply)) {
        if (c < '0' || c > '9') break;
        count = count * 10 + (c - '0');
        // Tested after each digit, so count is below the limit before it is multiplied again and a
        // long run of digits cannot grow it without bound. With limit 100, "250" goes 2, 25, 250
        // and returns 100.
        if (count >= limit) return limit;
    }
    return count;
}

// Chooses the text by step first and worker family second. Steps that were refused prefer the
// server's own words, while steps without a reply have only fixed texts.
std::string CheckFailureText(WorkerFamily family, CheckFailure failure, std::string_view reply,
                             std::string_view detail) {
    const bool once = family == WorkerFamily::CheckOnce;
    // The server controls the reply's length, so it is cut to StatusTextLimit; the fixed texts are
    // short enough to go uncut.
    const auto replyOr = [&](const char* fixed) {
        return reply.empty() ? std::string(fixed) : Limited(std::string(reply));
    };
    switch (failure) {
        case CheckFailure::NoSocket:
            return "Can't open socket!";
        case CheckFailure::HostNotFound:
            return "Can't get host name!";
        case CheckFailure::ConnectFailed:
            return "Can't connect to port!";
        case CheckFailure::NoGreeting:
            // Autocheck numbers its connect errors by step, 1, 2 and 4, whereas a single check
            // shows the same words for all three.
            return once ? "Connect error!" : "Connect error 1!";
        case CheckFailure::GreetingRefused:
            return replyOr("Connection error 3!");
        case CheckFailure::NoUserReply:
            return once ? "Connect error!" : "Connect error 2!";
        case CheckFailure::UserRefused:
            return replyOr(once ? "Connection error 3!" : "Connection error!");
        case CheckFailure::NoPassReply:
            return once ? "Connect error!" : "Connect error 4!";
        case CheckFailure::PassRefused:
            return replyOr(once ? "Connection error 3!" : "Connection error!");
        case CheckFailure::NoStatReply:
            return "STAT error!";
        case CheckFailure::StatRefused:
            return replyOr("Connection error!");
        case CheckFailure::ReplyTooLong:
            return "Server reply too long!";
        case CheckFailure::TlsFailed:
            // The limit applies to the joined text, so a long transport explanation loses its end
            // and the "TLS error! " prefix stays.
            return Limited(detail.empty() ? std::string("TLS error!") : "TLS error! " + std::string(detail));
        case CheckFailure::NoTopReply:
            return "TOP error!";
        case CheckFailure::PlainTextRefused:
            return std::string(PlainTextRefusedText);
    }
    // The switch covers every enumerator and has no default, so compilers with switch warnings can
    // point out a newly added one. This line serves values outside the enum.
    return "Connection error!";
}

const char* CheckFailureName(CheckFailure failure) {
    switch (failure) {
        case CheckFailure::NoSocket:
            return "NoSocket";
        case CheckFailure::HostNotFound:
            return "HostNotFound";
        case CheckFailure::ConnectFailed:
            return "ConnectFailed";
        case CheckFailure::NoGreeting:
            return "NoGreeting";
        case CheckFailure::GreetingRefused:
            return "GreetingRefused";
        case CheckFailure::NoUserReply:
            return "NoUserReply";
        case CheckFailure::UserRefused:
            return "UserRefused";
        case CheckFailure::NoPassReply:
            return "NoPassReply";
        case CheckFailure::PassRefused:
            return "PassRefused";
        case CheckFailure::NoStatReply:
            return "NoStatReply";
        case CheckFailure::StatRefused:
            return "StatRefused";
        case CheckFailure::ReplyTooLong:
            return "ReplyTooLong";
        case CheckFailure::TlsFailed:
            return "TlsFailed";
        case CheckFailure::NoTopReply:
            return "NoTopReply";
        case CheckFailure::PlainTextRefused:
            return "PlainTextRefused";
    }
    return "?";
}

// The length test comes first, so a marker near the start does not count in a text of 4097
// characters. The search is case-sensitive and is not tied to a subject line.
bool IsHailMessage(std::string_view headers) {
    if (headers.size() > HeaderLimit) return false;
    return headers.find(mail::LegacyHailSubjectTag) != std::string_view::npos ||
           headers.find(mail::HailSubjectTag) != std::string_view::npos;
}

// The prefix is 5 characters long, so at least two more must follow. The fixed failure texts and
// "Checking for mail" lack the prefix and therefore do not count as mail.
bool StatusSaysMail(std::string_view status) {
    return status.size() > 6 && status.starts_with(StatusPrefix) && !status.starts_with("CL : NO");
}

}  // namespace mailcheck
