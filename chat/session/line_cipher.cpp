// SPDX-License-Identifier: MIT
#include "chat/session/line_cipher.h"

#include <mutex>

namespace chat {
namespace {

std::mutex cipherMutex;
LineCipher installed;

LineCipher Current() {
    std::lock_guard lock(cipherMutex);
    return installed;
}

}  // namespace

void SetLineCipher(LineCipher cipher) {
    std::lock_guard lock(cipherMutex);
    installed = std::move(cipher);
}

// The call itself runs outside the lock: a PGP program takes seconds, and a
// line being sent must not wait for one being decrypted.
bool EncryptLine(std::string& text) {
    const LineCipher cipher = Current();
    return cipher.encrypt && cipher.encrypt(text);
}

bool DecryptLine(std::string& message) {
    const LineCipher cipher = Current();
    return cipher.decrypt && cipher.decrypt(message);
}

}  // namespace chat
