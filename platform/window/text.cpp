// SPDX-License-Identifier: MIT
// Texts cross the layer as 8-bit characters (ISO 8859-1): one byte, one
// character. A character with no 8-bit form comes back as "?".

#include "platform/window/internal.h"

namespace win::detail {

QString Latin1(const std::string& s) {
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

std::string FromQt(const QString& s) {
    const QByteArray bytes = s.toLatin1();  // unrepresentable characters become '?'
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QString MnemonicText(const std::string& s) {
    QString out;
    out.reserve(static_cast<qsizetype>(s.size()) + 2);
    for (char c : s) {
        if (c == '~') {
            out += QLatin1Char('&');
        } else if (c == '&') {
            out += QLatin1String("&&");
        } else {
            out += QLatin1Char(c);
        }
    }
    return out;
}

QString NormalizeLineBreaks(const std::string& s) {
    QString out;
    out.reserve(static_cast<qsizetype>(s.size()));
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '\r') {
            out += QLatin1Char('\n');
            if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
        } else {
            out += QLatin1Char(c);
        }
    }
    return out;
}

}  // namespace win::detail
