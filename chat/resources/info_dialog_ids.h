// SPDX-License-Identifier: MIT
#pragma once
// Control ids of the About box (257), the partner's information (268) and the
// current address box (269). The build also writes them for the Python tests.

namespace chat {

constexpr int AboutVersion = 1000;
constexpr int AboutOk = 1002;

constexpr int RemotePartyVersion = 1006;
constexpr int RemotePartyFilePort = 1002;
constexpr int RemotePartyAddress = 1003;
constexpr int RemotePartyOk = 1001;

constexpr int CurrentAddressText = 1000;
constexpr int CurrentAddressOk = 1001;

}  // namespace chat
