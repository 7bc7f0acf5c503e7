// SPDX-License-Identifier: MIT
#pragma once
// Control ids of the port dialog (262).
// The build also writes them for the Python tests (chat_ids.py).

namespace chat {

constexpr int PortSave = 1000;
constexpr int PortCancel = 1001;
constexpr int PortTransmit = 1002;
constexpr int PortReceive = 1003;
constexpr int PortFile = 1004;
constexpr int PortReset = 1006;

}  // namespace chat
