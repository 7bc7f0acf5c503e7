// SPDX-License-Identifier: MIT
#pragma once
// Control ids of the "Current IP address" box (269).
// The build also writes them for the Python tests (chat_ids.py).

namespace chat {

constexpr int CurrentAddressText = 1000;
constexpr int CurrentAddressOk = 1001;

}  // namespace chat
