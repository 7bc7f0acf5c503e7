// SPDX-License-Identifier: MIT
#pragma once
// Encryption and decryption of lines through the user's PGP program (GnuPG,
// named by PgpProgram), with the settings of this moment. A program that
// cannot be found switches PGP support off (and saves that); one that is
// there switches it on.

#include <string>

namespace chat {

// Replaces text with its ASCII-armoured cipher text for PgpUserId. false
// (text unchanged) when it could not be encrypted: with PgpEnabled now clear
// the PGP program is missing and the line may go out plain; with it still
// set the program failed and the line must not go out.
bool PgpEncrypt(std::string& text);
// Replaces the received encrypted message ("6.66.66.999<" nickname ">"
// cipher text) with the same prefix followed by the plain text, cut to fit
// the 4096-byte message buffer; false (message unchanged) when it cannot be
// decrypted.
bool PgpDecrypt(std::string& message);

}  // namespace chat
