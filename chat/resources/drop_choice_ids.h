// SPDX-License-Identifier: MIT
#pragma once
// Control ids of the drop choice (270). The build also writes them for the
// Python tests.

namespace chat {

constexpr int DropChoiceSend = 1000;
constexpr int DropChoicePaste = 1001;
constexpr int DropChoiceCancel = 1002;

}  // namespace chat
