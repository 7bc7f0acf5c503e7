// SPDX-License-Identifier: MIT
#pragma once
// Protected passwords. The POP3 and SMTP passwords and the PGP pass phrase
// are never stored in plain text: the profile holds them sealed with
// libsodium's secretbox (XSalsa20-Poly1305) under a key that lives apart from
// the profile, in $XDG_CONFIG_HOME/<program>/password.key (~/.config/<program>/
// without XDG_CONFIG_HOME): 32 random bytes, mode 0600, made the first time a
// password is sealed. Each program has its own key; <program> is the name set
// with SetPasswordProgram, or the executable's name until one is set.
//
// Sealed form: a format byte (1), the 24-byte nonce, then the box (16-byte
// authentication tag and the password's bytes).

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace secrets {

void SetPasswordProgram(std::string program);
std::string PasswordKeyFile();

// The sealed form of password; nullopt when no key could be read or made.
std::optional<std::string> SealPassword(std::string_view password);
// The password; nullopt when the key file is missing or does not open sealed
// (another key, a damaged or foreign value).
std::optional<std::string> UnsealPassword(std::string_view sealed);

// Problems with protected passwords reach the user through a notice hook, each
// kind of problem once; setting a handler starts over. The default handler
// writes the message to standard error after the program's name; the window layer sets one that shows it.
enum class PasswordProblem { CannotDecrypt, CannotProtect };
using PasswordNoticeHandler = std::function<void(const std::string& message)>;
void SetPasswordNoticeHandler(PasswordNoticeHandler handler);
void ReportPasswordProblem(PasswordProblem problem);

// Problems of the settings store reach the user the same way, each kind once
// per run (until the handler is set again); the store words the message.
enum class SettingsProblem { NotSaved, KeptOldProfile };
void ReportSettingsProblem(SettingsProblem problem, const std::string& message);

}  // namespace secrets
