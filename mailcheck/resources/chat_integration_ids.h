// SPDX-License-Identifier: MIT
#pragma once
// The chat integration dialog (263).

namespace mailcheck {

constexpr int ChatDetect = 1002;
constexpr int ChatBeepOnHail = 1003;
constexpr int ChatStartOnHail = 1004;
constexpr int ChatFolderField = 1005;
constexpr int ChatFolderLabel = 1006;
constexpr int ChatSave = 1000;
constexpr int ChatCancel = 1001;

}  // namespace mailcheck
