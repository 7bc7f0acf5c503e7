// SPDX-License-Identifier: MIT
// Until the PGP program is wired in, nothing is encrypted or decrypted: lines
// go out plain and encrypted lines are shown as they arrive.

#include "chat/addons/pgp_bridge.h"

namespace chat {

bool PgpEncrypt(std::string&) { return false; }
bool PgpDecrypt(std::string&) { return false; }

}  // namespace chat
