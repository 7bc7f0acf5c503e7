// SPDX-License-Identifier: MIT
#pragma once
// Control ids of the direct hail dialog (271), "TCP/IP direct Hail".
// The build also writes them for the Python tests (chat_ids.py).

namespace chat {

constexpr int DirectHailHeading = 1000;  // "You are being hailed directly by :"
constexpr int DirectHailCaller = 1001;   // the hailer's text + " : " + its dotted address (blue)
constexpr int DirectHailConnect = 1002;  // "~Connect": the dialog ends with 1
constexpr int DirectHailDecline = 1003;  // "~Decline connection "

}  // namespace chat
