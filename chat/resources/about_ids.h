// SPDX-License-Identifier: MIT
#pragma once
// Control ids of the About box (257).
// The build also writes them for the Python tests (chat_ids.py).

namespace chat {

constexpr int AboutVersion = 1000;
constexpr int AboutOk = 1002;

}  // namespace chat
