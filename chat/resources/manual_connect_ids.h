// SPDX-License-Identifier: MIT
#pragma once
// Control ids of the "Manual connect" dialog (261).
// The build also writes them for the Python tests (chat_ids.py).

namespace chat {

constexpr int ManualConnectPrompt = 1008;
constexpr int ManualConnectAddress = 1002;
constexpr int ManualConnectButton = 1003;
constexpr int ManualConnectCancel = 1004;

}  // namespace chat
