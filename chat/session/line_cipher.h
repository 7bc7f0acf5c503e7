// SPDX-License-Identifier: MIT
#pragma once
// What the session asks of line encryption. The session sits below the
// add-ons, so the PGP add-on hands its functions in at start-up; until then
// nothing is encrypted or decrypted: lines go out plain and encrypted lines
// are shown as they arrive.

#include <functional>
#include <string>

namespace chat {

struct LineCipher {
    // Replaces text with its cipher text; false (text unchanged) when it
    // could not be encrypted, and the line then goes out plain.
    std::function<bool(std::string& text)> encrypt;
    // Replaces a received encrypted message with its plain form (same origin
    // and label); false (message unchanged) when it cannot be decrypted.
    std::function<bool(std::string& message)> decrypt;
};

void SetLineCipher(LineCipher cipher);
bool EncryptLine(std::string& text);
bool DecryptLine(std::string& message);

}  // namespace chat
