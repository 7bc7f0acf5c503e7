// SPDX-License-Identifier: MIT
#include "chat/hail/hail_text.h"

#include <cstdio>

namespace chat {
namespace {

constexpr std::string_view Crlf = "\r\n";

// A header value stays on its line: a CR or LF in it would start a header of
// its own, so it becomes a blank.
std::string OneLine(std::string_view value) {
    std::string line(value);
    for (char& c : line)
        if (c == '\r' || c == '\n') c = ' ';
    return line;
}

// Takes what follows the last "@". An address without one gives an empty domain, which MessageId
// replaces by its fallback.
std::string_view DomainOf(std::string_view address) {
    const auto at = address.rfind('@');
    if (at == std::string_view::npos) return {};
    return address.substr(at + 1);
}

// Plain ASCII ranges keep the answer independent of the locale. Blanks, line breaks and angle
// brackets fail the test, so a domain that passes cannot break the "<token@domain>" form.
bool IsDomainText(std::string_view domain) {
    if (domain.empty()) return false;
    for (char c : domain) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '.' || c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

}  // namespace

std::string HailNoteLine(std::string_view note, BareCr bareCr) {
    if (note.empty()) note = DefaultHailNote;
    std::string line;
    line.reserve(note.size());
    for (char c : note) {
        if (c == '\n') continue;
        // With Blank, "a\r\nb" becomes "a b": the LF is dropped above and the CR turns into the
        // blank. An LF without a CR leaves nothing behind, so "a\nb" becomes "ab".
        line.push_back(c == '\r' && bareCr == BareCr::Blank ? ' ' : c);
    }
    // Cut only after the LFs are gone, so they do not use up any of the 1023 characters.
    if (line.size() > HailNoteCapacity - 1) line.resize(HailNoteCapacity - 1);
    return line;
}

std::string FormatMailDate(std::time_t when, int utcOffsetMinutes) {
    static constexpr const char* Days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The offset is added first and the sum broken down as UTC, which gives the local clock:
    // 10:46:20 UTC with an offset of 60 reads 11:46:20.
    const std::time_t shifted = when + static_cast<std::time_t>(utcOffsetMinutes) * 60;
    std::tm tm{};
    if (gmtime_r(&shifted, &tm) == nullptr) return {};
    // The sign is printed on its own, so hours and minutes are taken from the absolute value: -210
    // gives 210 / 60 = 3 and 210 % 60 = 30, written "-0330".
    const int offset = utcOffsetMinutes < 0 ? -utcOffsetMinutes : utcOffsetMinutes;
    char text[64];
    std::snprintf(text, sizeof text, "%s, %d %s %04d %02d:%02d:%02d %c%02d%02d", Days[tm.tm_wday % 7],
                  tm.tm_mday, Months[tm.tm_mon % 12], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  utcOffsetMinutes < 0 ? '-' : '+', offset / 60, offset % 60);
    return text;
}

int LocalUtcOffsetMinutes(std::time_t when) {
    std::tm tm{};
    // When the local time cannot be worked out, the offset is 0 and the mail is dated in UTC.
    if (localtime_r(&when, &tm) == nullptr) return 0;
    return static_cast<int>(tm.tm_gmtoff / 60);
}

std::string MessageIdToken(std::time_t when, std::uint64_t random) {
    // The longest token is 8 + 16 + 1 + 16 = 41 characters, so it fits with its terminator.
    char text[64];
    std::snprintf(text, sizeof text, "vantrel.%llx.%016llx", static_cast<unsigned long long>(when),
                  static_cast<unsigned long long>(random));
    return text;
}

std::string MessageId(std::string_view token, std::string_view smtpAddress) {
    std::string_view domain = DomainOf(smtpAddress);
    if (!IsDomainText(domain)) domain = "vantrel.invalid";
    return "<" + OneLine(token) + "@" + std::string(domain) + ">";
}

// The order matters to ReadHail, which takes the first occurrence of a tag: the note comes last,
// so a "Date: " typed into it lies behind the real header. Values that come from settings pass
// through OneLine and cannot add header lines.
std::string BuildHailText(const HailTextInputs& in) {
    std::string text;
    text += "Subject: ";
    text += HailMarker;
    text += OneLine(in.senderAddress);
    text += Crlf;
    if (!in.replyToAddress.empty() && !in.replyToName.empty()) {
        text += "Reply-To: <" + OneLine(in.replyToAddress) + "> (" + OneLine(in.replyToName) + ")";
        text += Crlf;
    }
    text += "Date: " + FormatMailDate(in.date, in.utcOffsetMinutes);
    text += Crlf;
    // An empty From would make the reader's slot look unused: leave the line
    // to the mail system then.
    if (!in.smtpAddress.empty()) {
        text += "From: " + OneLine(in.smtpAddress);
        text += Crlf;
    }
    text += "Message-ID: " + MessageId(in.messageIdToken, in.smtpAddress);
    text += Crlf;
    text += Crlf;
    text += PortsTag;
    text += "R:" + std::to_string(in.receivePort) + " T:" + std::to_string(in.transmitPort) +
            " F:" + std::to_string(in.filePort);
    text += Crlf;
    text += NoteTag;
    text += HailNoteLine(in.note, in.bareCr);
    text += Crlf;
    text += Crlf;
    text += Crlf;
    text += ".";
    text += Crlf;
    return text;
}

std::string SendmailInput(std::string_view hailText) {
    constexpr std::string_view EndLine = "\r\n.\r\n";
    // The CR LF in front of the "." is part of the comparison, so only a dot alone on its line
    // counts as the end line. "a\r\n.\r\n" loses its last 3 characters and becomes "a\r\n".
    if (hailText.size() >= EndLine.size() && hailText.substr(hailText.size() - EndLine.size()) == EndLine)
        hailText.remove_suffix(EndLine.size() - 2);  // keep the CR LF that ends the line before
    std::string input;
    input.reserve(hailText.size());
    for (std::size_t i = 0; i < hailText.size(); ++i) {
        // Only a CR directly before an LF is dropped. A bare CR that BareCr::Keep left in the note
        // goes through unchanged.
        if (hailText[i] == '\r' && i + 1 < hailText.size() && hailText[i + 1] == '\n') continue;
        input.push_back(hailText[i]);
    }
    return input;
}

}  // namespace chat
