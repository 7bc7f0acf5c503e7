// SPDX-License-Identifier: MIT
#include "shared/mail/mail_text.h"

namespace mail {

namespace {

// Keeps secrets out of texts and memory, and encodes and splits the text of the mail dialogues.
// WithoutSecret compares through the two small character helpers and wipes its own normalised copy
// of the secret with Cleanse. Base64 and SplitLines stand alone and keep no state.
bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string WithoutSecret(std::string_view text, std::string_view secret) {
    std::string core;
    for (const char c : secret)
        if (!IsControl(c)) core.push_back(Lower(c));
    // An empty core would match everywhere with zero length, and the loop below would never
    // advance.
    if (core.empty()) return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t j = i;
        std::size_t k = 0;
        while (k < core.size() && j < text.size()) {
            // Control bytes are skipped only once a match has begun, so one in front of the secret
            // stays in the output.
            if (k > 0 && IsControl(text[j])) {
                ++j;
                continue;
            }
            if (Lower(text[j]) != core[k]) break;
            ++j;
            ++k;
        }
        if (k == core.size()) {
            out += "***";
            i = j;
        } else {
            out.push_back(text[i]);
            ++i;
        }
    }
    Cleanse(core);
    return out;
}

void Cleanse(std::string& text) {
    // Writing through volatile keeps the compiler from dropping stores to a text that is about to
    // be emptied.
    volatile char* bytes = text.data();
    for (std::size_t i = 0; i < text.size(); ++i) bytes[i] = 0;
    text.clear();
}

std::string Base64(std::string_view bytes) {
    static constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        // "Man" is 0x4D616E, cut into 19, 22, 5 and 46: "TWFu". The unsigned casts keep bytes from
        // 0x80 up from sign-extending into a bad index.
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                           static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += {Alphabet[v >> 18], Alphabet[(v >> 12) & 63], Alphabet[(v >> 6) & 63], Alphabet[v & 63]};
    }
    // One byte left over gives two characters and two pads: "M" becomes "TQ==".
    if (i + 1 == bytes.size()) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        out += {Alphabet[v >> 18], Alphabet[(v >> 12) & 63], '=', '='};
    } else if (i + 2 == bytes.size()) {
        const unsigned v =
            static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += {Alphabet[v >> 18], Alphabet[(v >> 12) & 63], Alphabet[(v >> 6) & 63], '='};
    }
    return out;
}

// "a\r\nb" and "a\r\nb\r\n" both give two lines, and empty text gives none. A lone LF does not
// split.
std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t end = text.find("\r\n");
        lines.emplace_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 2);
    }
    return lines;
}

}  // namespace mail
