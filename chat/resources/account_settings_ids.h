// SPDX-License-Identifier: MIT
#pragma once
// Control ids of the account dialog (557).
// The build also writes them for the Python tests (chat_ids.py).

namespace chat {

constexpr int AccountPopServer = 1004;
constexpr int AccountPopAddress = 1005;
constexpr int AccountPopPassword = 1006;
constexpr int AccountNickname = 1007;
constexpr int AccountSmtpServer = 1012;
constexpr int AccountSmtpAddress = 1013;
constexpr int AccountSmtpPassword = 1016;
constexpr int AccountReplyAddress = 1017;
constexpr int AccountReplyName = 1018;
constexpr int AccountSave = 1019;
constexpr int AccountCancel = 1020;
constexpr int AccountUseSendmail = 1024;
// "Allow the password without encryption" (POP3) and the line saying what it risks.
constexpr int AccountAllowPlainPassword = 1025;
constexpr int AccountPlainPasswordRisk = 1026;

}  // namespace chat
