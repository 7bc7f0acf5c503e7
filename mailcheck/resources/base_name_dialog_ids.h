// SPDX-License-Identifier: MIT
#pragma once
// The dialog that asks for the base name of downloaded files (dialog 261).

namespace mailcheck {

constexpr int BaseNameField = 1000;
constexpr int BaseNameOk = 1001;
constexpr int BaseNameCancel = 1002;
constexpr int BaseNameHint = 1003;
constexpr int BaseNameGroup = 1004;

}  // namespace mailcheck
