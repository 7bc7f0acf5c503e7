// SPDX-License-Identifier: MIT
#pragma once
// Control ids of the manual connect (261) and port (262) dialogs, and those of
// the account dialog (557) that tests drive. The build also writes them for
// the Python tests.

namespace chat {

constexpr int ManualConnectPrompt = 1008;
constexpr int ManualConnectAddress = 1002;
constexpr int ManualConnectButton = 1003;
constexpr int ManualConnectCancel = 1004;

constexpr int PortSave = 1000;
constexpr int PortCancel = 1001;
constexpr int PortTransmit = 1002;
constexpr int PortReceive = 1003;
constexpr int PortFile = 1004;
constexpr int PortReset = 1006;

constexpr int AccountNickname = 1007;
constexpr int AccountReplyName = 1018;
constexpr int AccountSave = 1019;
constexpr int AccountCancel = 1020;

}  // namespace chat
