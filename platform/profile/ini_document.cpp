// SPDX-License-Identifier: MIT
#include "platform/profile/ini_document.h"

#include <QStringList>
#include <cstdint>

namespace profile {
namespace {

// ---------------------------------------------------------------- names

bool UsableName(std::string_view name) {
    // A slash inside a name would move the split made by SectionOf: app "a/b" with key "k" would
    // become "a/b/k" and be written as key "b\k" under [a].
    return !name.empty() && name.find('/') == std::string_view::npos &&
           name.find('\\') == std::string_view::npos;
}

// Byte 0xE9 becomes U+00E9 and so on for all 256 values, which is what lets ToBytes give the same
// bytes back.
QString Latin1(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Undoes Latin1. It works on UTF-16 units, so a character stored as a surrogate pair comes out as
// two "?".
std::string ToBytes(const QString& text) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (QChar c : text) bytes.push_back(c.unicode() <= 0xff ? static_cast<char>(c.unicode()) : '?');
    return bytes;
}

bool IsHexDigit(char16_t c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The caller must have checked c with IsHexDigit: whatever is not 0-9 or a-f is taken for an
// upper-case digit.
unsigned HexValue(char c) {
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
    return static_cast<unsigned>(c - 'A' + 10);
}

constexpr char HexDigits[] = "0123456789ABCDEF";

// A key or section name: letters, digits, "_", "-" and "." as they are, "/"
// as "\", other characters as %XX or %UXXXX. A "/" at the end is written
// "%2F": a "\" there would escape the "=" behind it.
QByteArray EscapeKey(const QString& key) {
    QByteArray result;
    for (qsizetype n = 0; n < key.size(); ++n) {
        const char16_t ch = key[n].unicode();
        if (ch == '/' && n + 1 < key.size()) {
            result += '\\';
        } else if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
                   ch == '_' || ch == '-' || ch == '.') {
            result += static_cast<char>(ch);
        } else if (ch <= 0xff) {
            // Both digits are written even for small codes, because UnescapeKey takes exactly two
            // after "%". A space gives "%20".
            result += '%';
            result += HexDigits[ch / 16];
            result += HexDigits[ch % 16];
        } else {
            result += "%U";
            // Four digits from the highest down: U+20AC gives 2, 0, A, C and so "%U20AC".
            for (int shift = 12; shift >= 0; shift -= 4) result += HexDigits[(ch >> shift) & 0xf];
        }
    }
    return result;
}

// Undoes EscapeKey, but accepts more than it writes: unescaped characters are taken as UTF-8, and
// a broken escape is kept as plain text instead of failing the key.
QString UnescapeKey(const QByteArray& key) {
    QString result;
    const qsizetype to = key.size();
    qsizetype i = 0;
    while (i < to) {
        const char ch = key[i];
        if (ch == '\\') {
            result += u'/';
            ++i;
            continue;
        }
        // A "%" in last place has nothing behind it and is copied as it is. This test also makes
        // the read of key[firstDigit] below stay within the key.
        if (ch != '%' || i == to - 1) {
            qsizetype j = i + 1;
            while (j < to && key[j] != '%' && key[j] != '\\') ++j;
            result += QString::fromUtf8(key.constData() + i, j - i);
            i = j;
            continue;
        }
        qsizetype firstDigit = i + 1;
        qsizetype digits = 2;
        if (key[firstDigit] == 'U') {
            ++firstDigit;
            digits = 4;
        }
        // An escape cut short by the end of the key counts as broken, and the loop then reads no
        // digit at all.
        bool ok = firstDigit + digits <= to;
        unsigned value = 0;
        for (qsizetype d = 0; ok && d < digits; ++d) {
            const char c = key[firstDigit + d];
            ok = IsHexDigit(static_cast<unsigned char>(c));
            if (ok) value = value * 16 + HexValue(c);
        }
        if (!ok) {
            // Step over the "%" alone, so that the characters after it are read again as ordinary
            // text: "%zz" stays "%zz".
            result += u'%';
            ++i;
            continue;
        }
        result += QChar(static_cast<char16_t>(value));
        i = firstDigit + digits;
    }
    return result;
}

// ---------------------------------------------------------------- values

// Control characters as escapes, quotes around values with ";", "," or "="
// or with blanks at either end. Strings keep other characters as UTF-8; byte
// arrays write every byte from 0x7F up as an escape.
QByteArray EscapeValue(const QString& text, bool utf8) {
    QByteArray result;
    bool needsQuotes = false;
    // Set after an escape whose digits have no fixed length. UnescapeValue takes every digit that
    // follows, so a hex digit coming next must not be written plainly.
    bool escapeNextIfHexDigit = false;
    for (QChar qc : text) {
        const char16_t ch = qc.unicode();
        if (ch == ';' || ch == ',' || ch == '=') needsQuotes = true;
        // The flag stays set across the continue, so a whole run of hex digits is escaped: U+0001
        // followed by "ab" becomes "\x1\x61\x62".
        if (escapeNextIfHexDigit && IsHexDigit(ch)) {
            // "\x1" followed by "a" would read back as "\x1a".
            result += "\\x" + QByteArray::number(ch, 16);
            continue;
        }
        escapeNextIfHexDigit = false;
        switch (ch) {
            case '\0':
                result += "\\0";
                escapeNextIfHexDigit = true;
                break;
            case '\a':
                result += "\\a";
                break;
            case '\b':
                result += "\\b";
                break;
            case '\f':
                result += "\\f";
                break;
            case '\n':
                result += "\\n";
                break;
            case '\r':
                result += "\\r";
                break;
            case '\t':
                result += "\\t";
                break;
            case '\v':
                result += "\\v";
                break;
            case '"':
            case '\\':
                result += '\\';
                result += static_cast<char>(ch);
                break;
            default:
                if (ch <= 0x1f || (ch >= 0x7f && !utf8)) {
                    result += "\\x" + QByteArray::number(ch, 16);
                    escapeNextIfHexDigit = true;
                } else if (ch >= 0x80) {
                    result += QString(qc).toUtf8();
                } else {
                    result += static_cast<char>(ch);
                }
        }
    }
    // Unquoted, a "," would make UnescapeValue return a list, a ";" would end the line in
    // ReadLine, and blanks at the ends would be dropped on reading. An empty value stays empty,
    // without quotes; the isEmpty test also guards front() and back().
    if (needsQuotes || (!result.isEmpty() && (result.front() == ' ' || result.back() == ' '))) {
        result.prepend('"');
        result.append('"');
    }
    return result;
}

// Characters before limit came from escapes or quotes and are kept even when they are blanks. For
// the raw value "x\t" with two spaces behind it, limit is 2: the spaces go, the escaped tab stays.
void ChopTrailingBlanks(QString& text, qsizetype limit) {
    qsizetype n = text.size();
    while (n > limit && (text[n - 1] == u' ' || text[n - 1] == u'\t')) --n;
    text.truncate(n);
}

// 0 means "not a simple escape". "\0" is therefore not listed here; UnescapeValue reads it as an
// octal number.
char16_t SimpleEscape(char c) {
    switch (c) {
        case 'a':
            return '\a';
        case 'b':
            return '\b';
        case 'f':
            return '\f';
        case 'n':
            return '\n';
        case 'r':
            return '\r';
        case 't':
            return '\t';
        case 'v':
            return '\v';
        case '"':
            return '"';
        case '?':
            return '?';
        case '\'':
            return '\'';
        case '\\':
            return '\\';
        default:
            return 0;
    }
}

// The text after "=": quotes, escapes and, outside quotes, "," separating
// the items of a list. Returns true when the value is a list.
bool UnescapeValue(const QByteArray& raw, QString& text, QStringList& list) {
    // One pass over raw that builds the current item in text and moves it to list at each ","
    // outside quotes. quoted and chopLimit belong to the current item and decide which trailing
    // blanks are part of it. The caller passes text empty; when the result is a list, the items
    // are to be taken from list, not text.
    const qsizetype to = raw.size();
    qsizetype i = 0;
    bool isList = false;
    bool inQuotes = false;
    bool quoted = false;
    bool chopAtEnd = true;
    auto skipBlanks = [&] {
        while (i < to && (raw[i] == ' ' || raw[i] == '\t')) ++i;
    };
    skipBlanks();
    qsizetype chopLimit = text.size();
    while (i < to) {
        const char ch = raw[i];
        if (ch == '\\') {
            // A lone backslash at the end adds nothing, but it protects the blanks before it from
            // being chopped.
            if (++i >= to) {
                chopAtEnd = false;
                break;
            }
            const char e = raw[i++];
            if (const char16_t simple = SimpleEscape(e); simple != 0) {
                text += QChar(simple);
            } else if ((e == 'x' && i < to && IsHexDigit(static_cast<unsigned char>(raw[i]))) ||
                       (e >= '0' && e <= '7')) {
                // Numeric escapes take every digit that follows; the value is
                // kept to 16 bits like a QChar.
                const bool hex = e == 'x';
                // An octal escape has its first digit in e already, a hex escape has only the "x"
                // there. "\101" runs 1, 8, 65 and gives "A"; "\x41" runs 4, 65 and gives the same.
                std::uint32_t value = hex ? 0 : static_cast<std::uint32_t>(e - '0');
                while (i < to && (hex ? IsHexDigit(static_cast<unsigned char>(raw[i]))
                                      : (raw[i] >= '0' && raw[i] <= '7'))) {
                    value = hex ? (value << 4) + HexValue(raw[i])
                                : (value << 3) + static_cast<std::uint32_t>(raw[i] - '0');
                    ++i;
                }
                // Digits shifted out at the top of the 32 bits do not matter, since the low 16 are
                // all that is kept: "\x10041" also gives "A".
                text += QChar(static_cast<char16_t>(value & 0xffff));
                if (i >= to) {
                    chopAtEnd = false;
                    break;
                }
            } else if (e == 'x' && i >= to) {
                chopAtEnd = false;
                break;
            } else if (e == '\n' || e == '\r') {
                // A line continuation.
                if (i < to && (raw[i] == '\n' || raw[i] == '\r') && raw[i] != e) ++i;
            }
            // An unknown escape such as "\q" arrives here having added nothing, so both its
            // characters vanish. Raising the limit keeps blanks that stand before an escape.
            chopLimit = text.size();
        } else if (ch == '"') {
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes) {
                // Blanks between a closing quote and the next "," are not part of the item. They
                // have to be skipped here, because a quoted item is not chopped later.
                skipBlanks();
                chopLimit = text.size();
            }
        } else if (ch == ',' && !inQuotes) {
            // For the raw value 'a , "b "' this makes the first item "a", while the second keeps
            // its blank because it was quoted.
            if (!quoted) ChopTrailingBlanks(text, chopLimit);
            if (!isList) {
                isList = true;
                list.clear();
            }
            list.append(text);
            text.clear();
            // Each item is judged by its own quotes; without the reset, one quoted item would keep
            // the trailing blanks of all later ones.
            quoted = false;
            ++i;
            skipBlanks();
            chopLimit = 0;
        } else {
            // Starting at i + 1 takes at least one character, so a "," inside quotes, which also
            // ends up here, is copied and the loop moves on. The run stops only at ASCII
            // characters, so no UTF-8 sequence is cut in two.
            qsizetype j = i + 1;
            while (j < to && raw[j] != '\\' && raw[j] != '"' && raw[j] != ',') ++j;
            text += QString::fromUtf8(raw.constData() + i, j - i);
            i = j;
        }
    }
    if (chopAtEnd && !quoted) ChopTrailingBlanks(text, chopLimit);
    // The last item has no "," behind it. A value ending in "," thus gets an empty last item.
    if (isList) list.append(text);
    return isList;
}

// The stored bytes of a value: "@ByteArray(...)" gives its bytes, "@@" at
// the start stands for one "@", a list gives its items joined by ", ".
std::string DecodeValue(const QByteArray& raw) {
    auto itemBytes = [](const QString& s) {
        if (s.startsWith(u'@')) {
            // 11 is the length of "@ByteArray(" and 12 adds the final ")": "@ByteArray(ab)" has 14
            // characters, leaving 2 from position 11. Just the last ")" is removed, so the bytes
            // may contain others.
            if (s.endsWith(u')') && s.startsWith(u"@ByteArray(")) return ToBytes(s.mid(11, s.size() - 12));
            if (s.startsWith(u"@@")) return ToBytes(s.mid(1));
        }
        return ToBytes(s);
    };
    QString text;
    QStringList list;
    // Each list item is decoded on its own, so an "@@" is undone inside a list too.
    if (!UnescapeValue(raw, text, list)) return itemBytes(text);
    std::string joined;
    for (qsizetype n = 0; n < list.size(); ++n) {
        if (n != 0) joined += ", ";
        joined += itemBytes(list[n]);
    }
    return joined;
}

// ---------------------------------------------------------------- lines

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// The characters at which ReadLine has to decide something; it runs over all others without
// looking at them.
bool IsSpecial(char c) { return c == '\n' || c == '\r' || c == '"' || c == ';' || c == '=' || c == '\\'; }

// Finds the next logical line from dataPos, as QSettings splits a file:
// quotes and backslashes can carry a line over a line break, ";" starts a
// comment. equalsPos is the first "=" outside quotes, -1 when none.
bool ReadLine(const QByteArray& data, qsizetype& dataPos, qsizetype& lineStart, qsizetype& lineLength,
              qsizetype& equalsPos) {
    // dataPos is where the scan starts and is left where the next call must go on. The line is
    // given as a position and length within data, without its line break.
    const qsizetype dataLength = data.size();
    bool inQuotes = false;
    equalsPos = -1;
    lineStart = dataPos;
    while (lineStart < dataLength && IsBlank(data[lineStart])) ++lineStart;

    qsizetype i = lineStart;
    bool lineEnded = false;
    while (i < dataLength && !lineEnded) {
        while (i < dataLength && !IsSpecial(data[i])) ++i;
        if (i == dataLength) break;
        // i now stands behind the character, so i == lineStart + 1 below means that it is the
        // first of the line.
        const char ch = data[i++];
        if (ch == '=') {
            if (!inQuotes && equalsPos == -1) equalsPos = i - 1;
        } else if (ch == '\n' || ch == '\r') {
            if (i == lineStart + 1) {
                // Reached after a comment, whose line break becomes the start of the line: step
                // over it. "\r\n" takes two rounds.
                ++lineStart;
            } else if (!inQuotes) {
                --i;
                lineEnded = true;
            }
        } else if (ch == '\\') {
            // The character behind a backslash is passed over unseen, so an escaped quote does not
            // toggle inQuotes and an escaped line break does not end the line. A two-character
            // line break counts as one.
            if (i < dataLength) {
                const char escaped = data[i++];
                if (i < dataLength) {
                    const char next = data[i];
                    if ((escaped == '\n' && next == '\r') || (escaped == '\r' && next == '\n')) ++i;
                }
            }
        } else if (ch == '"') {
            inQuotes = !inQuotes;
        } else {  // ';'
            if (i == lineStart + 1) {
                while (i < dataLength && data[i] != '\n' && data[i] != '\r') ++i;
                // The comment is dropped by starting the line anew at its line break, within the
                // same call.
                lineStart = i;
            } else if (!inQuotes) {
                // Leave the ";" for the next call, which finds it first on its line and drops the
                // comment: "a=1 ;note" gives the line "a=1 ".
                --i;
                lineEnded = true;
            }
        }
    }
    dataPos = i;
    lineLength = i - lineStart;
    // A line ended by a break or ";" has at least one character, so a length of 0 means the data
    // is used up.
    return lineLength > 0;
}

// A value read from a file is written back as it was only when it still ends
// on its own line: an open quote or a final backslash (possible in a damaged
// file, where the value ran to the end) would swallow the lines after it.
// Such a value is written again the way QSettings would write what it reads.
QByteArray SelfContained(const QByteArray& raw) {
    // Tries the value out on a line of its own. An open quote or final backslash makes ReadLine
    // take in the added line break as well: for '"ab' the line has 6 characters instead of the
    // expected 5, and the value is rewritten as "ab" without quotes.
    const QByteArray probe = "k=" + raw + '\n';
    qsizetype pos = 0;
    qsizetype lineStart = 0;
    qsizetype lineLength = 0;
    qsizetype equalsPos = -1;
    if (ReadLine(probe, pos, lineStart, lineLength, equalsPos) && lineStart == 0 &&
        lineLength == probe.size() - 1) {
        return raw;
    }
    QString text;
    QStringList list;
    auto escape = [](const QString& s) {
        // Byte arrays and variants get their characters from 0x7F up as escapes, other strings as
        // UTF-8.
        return EscapeValue(s, !s.startsWith(u"@ByteArray(") && !s.startsWith(u"@Variant("));
    };
    if (!UnescapeValue(raw, text, list)) return escape(text);
    QByteArray out;
    for (qsizetype n = 0; n < list.size(); ++n) {
        if (n != 0) out += ", ";
        // escape puts quotes around an item containing ",", so the joined text splits into the
        // same items again.
        out += escape(list[n]);
    }
    return out;
}

// The section a key is written under: the text before its first "/", or
// [General] when there is no "/" or nothing follows the first one (a key
// "k/" read from [General] would otherwise be written as an empty key).
QString SectionOf(const QString& key) {
    const qsizetype slash = key.indexOf(u'/');
    if (slash < 0 || slash + 1 == key.size()) return {};
    return key.left(slash);
}

}  // namespace

// Stores each key as "section/key" with its value still undecoded. Comments and sections without
// keys leave no trace in the document, so Serialize does not write them. A damaged line clears ok,
// and reading goes on with the next one.
IniDocument IniDocument::Parse(const QByteArray& data, bool* wellFormed) {
    IniDocument document;
    bool ok = true;
    qsizetype dataPos = 0;
    if (data.startsWith("\xef\xbb\xbf")) dataPos = 3;  // UTF-8 byte order mark

    QString section;  // "name/" or empty for [General]
    qsizetype lineStart = 0;
    qsizetype lineLength = 0;
    qsizetype equalsPos = -1;
    while (ReadLine(data, dataPos, lineStart, lineLength, equalsPos)) {
        if (data[lineStart] == '[') {
            const qsizetype close = data.indexOf(']', lineStart);
            QByteArray name;
            // The search runs through the rest of the data, so a "]" found beyond this line
            // belongs to something else; the name is then the rest of the line.
            if (close == -1 || close >= lineStart + lineLength) {
                ok = false;
                name = data.mid(lineStart + 1, lineLength - 1);
            } else {
                name = data.mid(lineStart + 1, close - lineStart - 1);
            }
            name = name.trimmed();
            if (name.compare("general", Qt::CaseInsensitive) == 0) {
                section.clear();
            } else {
                // Just the "%" is removed and the case kept, so that Serialize can write the same
                // header again.
                section = name.compare("%general", Qt::CaseInsensitive) == 0
                              ? QString::fromLatin1(name.mid(1))
                              : UnescapeKey(name);
                section += u'/';
            }
            continue;
        }
        if (equalsPos == -1) {
            if (data[lineStart] != ';') ok = false;
            continue;
        }
        qsizetype keyEnd = equalsPos;
        while (keyEnd > lineStart && (data[keyEnd - 1] == ' ' || data[keyEnd - 1] == '\t')) --keyEnd;
        const QString key = UnescapeKey(data.mid(lineStart, keyEnd - lineStart));
        if (key.isEmpty()) {
            ok = false;
            continue;
        }
        // For a repeated key the last value wins, in the place of the first, as Put does it.
        document.Put(section + key,
                     SelfContained(data.mid(equalsPos + 1, lineStart + lineLength - equalsPos - 1)));
    }
    if (wellFormed != nullptr) *wellFormed = ok;
    return document;
}

QByteArray IniDocument::Serialize() const {
    // Sections in the order of their first key, keys in their own order.
    std::vector<QString> sections;
    // The pointers lead into entries_, which does not change during this const method. Grouping
    // also brings together keys of one section that stand apart in entries_.
    QHash<QString, std::vector<const Entry*>> bySection;
    for (const Entry& entry : entries_) {
        const QString section = SectionOf(entry.key);
        auto found = bySection.find(section);
        if (found == bySection.end()) {
            sections.push_back(section);
            found = bySection.insert(section, {});
        }
        found->push_back(&entry);
    }
    QByteArray out;
    for (std::size_t n = 0; n < sections.size(); ++n) {
        const QString& section = sections[n];
        QByteArray header = EscapeKey(section);
        if (header.isEmpty()) {
            header = "[General]";
        } else if (header.compare("general", Qt::CaseInsensitive) == 0) {
            // "[%General]" is the section "General", in the case it was read in:
            // "GeneraL" and "General" are two sections and stay two.
            header = "[%" + header + ']';
        } else {
            header = '[' + header + ']';
        }
        if (n != 0) out += '\n';
        out += header + '\n';
        // Cuts "section/" off the key: for "app/key" that is 4 characters. Keys of [General] have
        // no prefix and are written whole.
        const qsizetype skip = section.isEmpty() ? 0 : section.size() + 1;
        for (const Entry* entry : bySection.value(section)) {
            out += EscapeKey(entry->key.mid(skip)) + '=' + entry->raw + '\n';
        }
    }
    return out;
}

void IniDocument::Put(const QString& key, const QByteArray& raw) {
    const auto found = index_.constFind(key);
    if (found != index_.constEnd()) {
        entries_[*found].raw = raw;
        return;
    }
    // The index holds positions, not pointers, so it survives the vector growing. The size is
    // taken before push_back and is therefore the new entry's position.
    index_.insert(key, entries_.size());
    entries_.push_back({key, raw});
}

// The pointer leads into entries_ and holds until the next Put of a new key or Remove. Names are
// compared with regard to case.
const IniDocument::Entry* IniDocument::Find(std::string_view app, std::string_view key) const {
    if (!UsableName(app) || !UsableName(key)) return nullptr;
    const auto found = index_.constFind(Latin1(app) + u'/' + Latin1(key));
    return found == index_.constEnd() ? nullptr : &entries_[*found];
}

std::optional<std::string> IniDocument::Data(std::string_view app, std::string_view key) const {
    const Entry* entry = Find(app, key);
    if (entry == nullptr) return std::nullopt;
    return DecodeValue(entry->raw);
}

std::optional<std::size_t> IniDocument::Size(std::string_view app, std::string_view key) const {
    const std::optional<std::string> data = Data(app, key);
    if (!data) return std::nullopt;
    return data->size();
}

std::string IniDocument::String(std::string_view app, std::string_view key, std::string_view defaultText,
                                std::size_t bufferSize) const {
    std::string text = Data(app, key).value_or(std::string(defaultText));
    // Without a NUL, find gives npos and substr keeps the whole text. The default text is cut by
    // the same two steps as a stored value.
    text = text.substr(0, text.find('\0'));
    // One place is kept for the terminating NUL: "hello" with bufferSize 5 becomes "hell". The
    // test for 0 keeps bufferSize - 1 from wrapping round.
    if (text.size() + 1 > bufferSize) text.resize(bufferSize == 0 ? 0 : bufferSize - 1);
    return text;
}

bool IniDocument::SetData(std::string_view app, std::string_view key, std::string_view bytes) {
    if (!UsableName(app) || !UsableName(key)) return false;
    // EscapeValue then makes the bytes printable: 0x00 0x41 is stored as "@ByteArray(\0\x41)",
    // with the "A" escaped because it is a hex digit after "\0".
    const QString text = QStringLiteral("@ByteArray(") + Latin1(bytes) + u')';
    Put(Latin1(app) + u'/' + Latin1(key), EscapeValue(text, false));
    return true;
}

bool IniDocument::SetString(std::string_view app, std::string_view key, std::string_view text) {
    if (!UsableName(app) || !UsableName(key)) return false;
    QString value = Latin1(text);
    // Keeps a plain string from being read as a typed value: "@ByteArray(x)" is stored with "@@"
    // in front, and DecodeValue takes one "@" off again.
    if (value.startsWith(u'@')) value.prepend(u'@');
    Put(Latin1(app) + u'/' + Latin1(key), EscapeValue(value, true));
    return true;
}

bool IniDocument::Remove(std::string_view app, std::string_view key) {
    const Entry* entry = Find(app, key);
    if (entry == nullptr) return false;
    // The distance from the start of the vector is the entry's position. After the erase, entry
    // must not be used any more.
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(entry - entries_.data()));
    // All entries behind the removed one have moved down by one, so their positions in the index
    // are rebuilt.
    index_.clear();
    for (std::size_t n = 0; n < entries_.size(); ++n) index_.insert(entries_[n].key, n);
    return true;
}

}  // namespace profile
