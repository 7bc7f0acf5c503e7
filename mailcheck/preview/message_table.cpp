// SPDX-License-Identifier: MIT
#include "mailcheck/preview/message_table.h"

#include <gmime/gmime.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace mailcheck {
namespace {

// A field size counts one place more than the text it may hold, so a size of 80 keeps at most 79
// characters. A shorter value passes whole.
std::string Cut(std::string_view value, std::size_t fieldSize) {
    return std::string(value.substr(0, fieldSize - 1));
}

// The rest of the line after the first `literal`, without its line end, or "Unknown".
std::string FieldAfter(std::string_view text, std::string_view literal) {
    const std::size_t at = text.find(literal);
    if (at == std::string_view::npos) return "Unknown";
    std::string_view rest = text.substr(at + literal.size());
    const std::size_t lf = rest.find('\n');
    if (lf == std::string_view::npos) return std::string(rest);
    rest = rest.substr(0, lf);
    // Only a line that ended in LF loses its CR, and only one. A header present with nothing after
    // it gives "", not "Unknown".
    if (!rest.empty() && rest.back() == '\r') rest.remove_suffix(1);
    return std::string(rest);
}

std::string_view AfterStatus(std::string_view reply) {
    // Skips the four characters of "+OK ", so "+OK 3 1200" leaves "3 1200". The size test matters
    // because substr throws when the start lies past the end.
    return reply.size() > 4 ? reply.substr(4) : std::string_view{};
}

}  // namespace

void MessageTable::Clear() { entries_.fill(MessageEntry{}); }

void ClearMessageTable(MessageTable& table) { table.Clear(); }

MessagePrint PrintOf(std::string_view size, std::string_view headerText, std::size_t headerBytes) {
    // FNV-1a: a difference anywhere in the kept lines changes it. It tells an
    // honest mailbox's messages apart; it is no defence against the server,
    // which decides what any number names anyway.
    std::uint64_t digest = 0xcbf29ce484222325ULL;
    for (const char c : headerText) {
        // Without the cast, a byte such as 0xE9 would be negative where char is signed and would
        // flip the upper digest bits too, giving other digests on other platforms.
        digest ^= static_cast<unsigned char>(c);
        digest *= 0x100000001b3ULL;
    }
    // known is set even for an empty header text, so a print made here never equals a default one.
    return {true, std::string(size), digest, headerBytes};
}

void ParseListSize(MessageEntry& entry, std::string_view reply) {
    // An ignored reply leaves the size as it was, while a reply without a second blank clears it.
    if (reply.size() >= MaxListReply || reply.size() <= 4) return;
    const std::string_view rest = reply.substr(4);
    const std::size_t blank = rest.find(' ');
    std::string& size = entry.size;
    if (blank == std::string_view::npos) {
        size.clear();
        return;
    }
    std::string_view value = rest.substr(blank + 1);
    value = value.substr(0, value.find_first_of("\r\n"));
    size = Cut(value, SizeFieldSize);
}

void ParseListSize(MessageTable& table, int index, std::string_view reply) {
    // The table's index operator uses at(), so an index outside 0 to 499 throws instead of
    // touching other memory.
    ParseListSize(table[index], reply);
}

void ParseHeaderFields(MessageEntry& e, std::string_view text) {
    // Too long a text leaves the three fields as they were. An empty text goes on and sets all
    // three to "Unknown", which ReadListedMessage uses when TOP is refused.
    if (text.size() > MaxHeaderText) return;
    e.date = Cut(FieldAfter(text, "Date: "), DateFieldSize);
    e.from = Cut(FieldAfter(text, "From: "), FromFieldSize);
    e.subject = Cut(FieldAfter(text, "Subject: "), SubjectFieldSize);
}

void ParseHeaderFields(MessageTable& table, int index, std::string_view text) {
    ParseHeaderFields(table[index], text);
}

void MarkTooLarge(MessageEntry& entry) {
    entry.date = "Unknown";
    entry.from = TooLargeFrom;
    entry.subject = TooLargeSubject;
    // Without a known print, RunDelete can recognise this message only by its unique id, and
    // spares it when it has none.
    entry.print = {};
    entry.tooLarge = true;
}

std::pair<std::string, std::string> StatTotals(std::string_view statReply) {
    std::string text(AfterStatus(statReply));
    std::erase(text, '\n');
    std::erase(text, '\r');
    const std::size_t blank = text.find(' ');
    // "+OK 3" gives "3" and an empty second total. Only the first blank splits, so later ones stay
    // in the second part.
    if (blank == std::string::npos) return {text, {}};
    return {text.substr(0, blank), text.substr(blank + 1)};
}

int ListedMessageCount(std::string_view statReply) {
    const std::string_view rest = AfterStatus(statReply);
    long long n = 0;
    for (char c : rest.substr(0, rest.find(' '))) {
        if (c < '0' || c > '9') break;
        // Capping at each digit keeps n from overflowing however long the number is: 9999 goes 9,
        // 99, 500, 500.
        n = std::min<long long>(n * 10 + (c - '0'), MessageTableSize);
    }
    return static_cast<int>(n);
}

std::string MessageTextFromTop(std::string_view reply) {
    const std::size_t cr = reply.find('\r');
    std::string text(cr == std::string_view::npos ? std::string_view{} : reply.substr(cr + 1));
    // The tail CR LF "." CR LF is five characters with the dot third from the end, so LF "Hi" plus
    // that tail becomes LF "Hi". The size test comes first so that neither subtraction wraps.
    if (text.size() >= 5 && text[text.size() - 3] == '.') text.resize(text.size() - 5);
    return text;
}

std::string ViewTitle(int maxLines, std::string_view text) {
    std::string title = "View mail (max. " + std::to_string(maxLines) + " lines) From : ";
    if (text.size() <= MaxHeaderText) title += DisplayHeaderValue(FieldAfter(text, "From: "));
    return title;
}

std::string ViewText(std::string_view text) {
    std::string out(text);
    if (out.size() >= 2 && out[out.size() - 2] == '.')
        out.resize(out.size() - 2);
    else if (!out.empty() && out.back() == '.')
        out.pop_back();
    return out;
}

std::string DownloadFileName(const std::string& baseName, int k) {
    return k == 0 ? baseName + ".clm" : baseName + std::to_string(k) + ".clm";
}

std::optional<std::string> CheckBaseName(const std::string& baseName) {
    if (baseName.empty()) return "You must enter a fully qualified file name! (minus extension)";
    const std::size_t slash = baseName.rfind('/');
    if (slash == std::string::npos || slash + 1 == baseName.size()) return "Path is NOT valid!";
    // For "/mail" the part before the slash is empty, so the root has to be named outright.
    const std::string folder = slash == 0 ? "/" : baseName.substr(0, slash);
    std::error_code ec;
    // With the error code, a folder that can't be examined counts as not valid instead of
    // throwing.
    if (folder.size() > 260 || !std::filesystem::is_directory(folder, ec)) return "Path is NOT valid!";
    return std::nullopt;
}

std::string DisplayMessageText(std::string_view text) {
    // The window shows 8-bit text as it came; control characters but the
    // line ends and tabs show as "?".
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        // CR LF thus becomes LF, and a lone CR vanishes rather than showing as "?".
        if (c == '\r') continue;
        out += (u < 0x20 && c != '\n' && c != '\t') || u == 0x7F ? '?' : c;
    }
    return out;
}

std::string DisplayHeaderValue(std::string_view raw) {
    static std::once_flag once;
    // GMime must be initialised before the decoder is used; call_once makes concurrent first
    // callers wait until that is done.
    std::call_once(once, [] { g_mime_init(); });
    // The decoder takes a null-terminated string, which a view does not promise.
    const std::string input(raw);
    char* decoded = g_mime_utils_header_decode_text(nullptr, input.c_str());
    const std::string text = decoded ? decoded : input;
    // The result belongs to the caller and was copied into text just before; g_free accepts null.
    g_free(decoded);
    // The decoded text is UTF-8; the window shows ISO 8859-1. A character
    // without an 8-bit form, a broken sequence and every control character
    // (C0, DEL, C1) show as "?", a tab as a blank.
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = lead < 0x80           ? 1
                             : (lead >> 5) == 0x6  ? 2
                             : (lead >> 4) == 0xE  ? 3
                             : (lead >> 3) == 0x1E ? 4
                                                   : 0;
        char32_t cp = length == 1   ? lead
                      : length == 2 ? lead & 0x1F
                      : length == 3 ? lead & 0x0F
                                    : lead & 0x07;
        // A sequence cut off by the end of the text is invalid, which also keeps the loop below
        // from reading past it.
        bool valid = length != 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            // Each following byte adds six bits: 0xC3 0xA9 starts as 3 and becomes 0xE9, written
            // below as one byte.
            cp = (cp << 6) | (next & 0x3F);
        }
        // A broken sequence skips only its first byte, so 0xC3 followed by "A" shows as "?A" and
        // the "A" is not lost.
        i += valid ? length : 1;
        if (!valid) {
            out += '?';
        } else if (cp == '\t') {
            out += ' ';
        } else if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp > 0xFF) {
            out += '?';
        } else {
            out += static_cast<char>(cp);
        }
    }
    return out;
}

}  // namespace mailcheck
