// SPDX-License-Identifier: MIT
#pragma once
// Control ids of the partner's information box (268).
// The build also writes them for the Python tests (chat_ids.py).

namespace chat {

constexpr int RemotePartyVersion = 1006;
constexpr int RemotePartyFilePort = 1002;
constexpr int RemotePartyAddress = 1003;
constexpr int RemotePartyOk = 1001;

}  // namespace chat
