// SPDX-License-Identifier: MIT
#include "shared/mail/dot_stuffing.h"

namespace mail {

std::string DotStuffBody(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 32 + 8);
    bool lineStart = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out += "\r\n";
            lineStart = true;
            continue;
        }
        if (lineStart && c == '.') out.push_back('.');
        out.push_back(c);
        lineStart = false;
    }
    if (!lineStart) out += "\r\n";
    out += ".\r\n";
    return out;
}

std::string_view DotUnstuffLine(std::string_view line) {
    // The sender doubled every leading dot, so the first one is always ours to drop.
    if (line.size() >= 2 && line[0] == '.') line.remove_prefix(1);
    return line;
}

bool IsBodyTerminator(std::string_view line) { return line == "."; }

}  // namespace mail
