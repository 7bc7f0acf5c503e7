// SPDX-License-Identifier: MIT
#pragma once
// The contents of one profile file in the INI form that QSettings reads and
// writes (QSettings::IniFormat): sections are applications, and a value is a
// string or a byte array ("@ByteArray(...)"). Reading follows QSettings' rules
// (quotes, escapes, comments, line continuations, "[General]"); entries this
// program does not change are written back as they were read.
//
// Applications, keys and values are 8-bit texts (ISO 8859-1): each byte is
// one character. Byte arrays round-trip exactly; a string holding characters
// above U+00FF (written by another program) reads them as "?".

#include <QByteArray>
#include <QHash>
#include <QString>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace profile {

class IniDocument {
public:
    // Reads file contents. wellFormed (optional) tells whether every line
    // was understood; what could be read is kept either way.
    static IniDocument Parse(const QByteArray& data, bool* wellFormed = nullptr);
    QByteArray Serialize() const;

    // The stored bytes of a value (a string's characters, a byte array's
    // bytes), nullopt when the key is missing or a name is unusable.
    std::optional<std::string> Data(std::string_view app, std::string_view key) const;
    std::optional<std::size_t> Size(std::string_view app, std::string_view key) const;
    // A value as a C string: up to its first NUL, cut to bufferSize - 1
    // characters; defaultText when the key is missing.
    std::string String(std::string_view app, std::string_view key, std::string_view defaultText,
                       std::size_t bufferSize) const;

    // Names must be non-empty and free of "/" and "\" (QSettings' group
    // separators); the setters return false otherwise. A new key goes after
    // the others of its application, an existing one keeps its place.
    bool SetData(std::string_view app, std::string_view key, std::string_view bytes);
    bool SetString(std::string_view app, std::string_view key, std::string_view text);
    bool Remove(std::string_view app, std::string_view key);

    bool Empty() const { return entries_.empty(); }

private:
    struct Entry {
        QString key;     // "application/key" as QSettings names it
        QByteArray raw;  // the value exactly as it stands after "=" in the file
    };

    void Put(const QString& key, const QByteArray& raw);
    const Entry* Find(std::string_view app, std::string_view key) const;

    std::vector<Entry> entries_;
    QHash<QString, std::size_t> index_;
};

}  // namespace profile
