// SPDX-License-Identifier: MIT
#pragma once
// Encryption and decryption of lines through the user's PGP program.

#include <string>

namespace chat {

// Replaces text with its cipher text; false (text unchanged) when no PGP
// program could encrypt it, and the line then goes out plain.
bool PgpEncrypt(std::string& text);
// Replaces the received encrypted message with its plain form (same origin
// and label); false (message unchanged) when it cannot be decrypted.
bool PgpDecrypt(std::string& message);

}  // namespace chat
