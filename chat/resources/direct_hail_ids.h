// SPDX-License-Identifier: MIT
#pragma once
// Control ids of the direct hail dialog (271), "TCP/IP direct Hail".
// The build also writes them for the Python tests (chat_ids.py).

namespace chat {

constexpr int DirectHailHeading = 1000;       // "You are being hailed directly by :"
constexpr int DirectHailCaller = 1001;        // the caller's own words, collapsed and cut (blue)
constexpr int DirectHailConnect = 1002;       // "~Connect": the dialog ends with 1
constexpr int DirectHailDecline = 1003;       // "~Decline connection "
constexpr int DirectHailAddress = 1004;       // the address the call came from, on a line of its own
constexpr int DirectHailAddressLabel = 1005;  // "Address :"
constexpr int DirectHailCallerLabel = 1006;   // "Calls itself :"

}  // namespace chat
