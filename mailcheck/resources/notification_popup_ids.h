// SPDX-License-Identifier: MIT
#pragma once
// The notification popup (dialog 259).

namespace mailcheck {

// Numbers the popup's controls for PopupTemplate; an id has to be unique within its dialog only,
// so 1000 recurs in other dialogs.
constexpr int PopupOk = 1000;
constexpr int PopupOkSuspend = 1001;
constexpr int PopupSuspendMinutes = 1002;
constexpr int PopupHeading = 1003;
constexpr int PopupStatus = 1004;
constexpr int PopupStatusGroup = 1005;
constexpr int PopupStartPreview = 1006;
constexpr int PopupStartProgram = 1007;

constexpr int PopupAutocloseTimer = 100;

}  // namespace mailcheck
