// SPDX-License-Identifier: MIT
#pragma once
// The modal settings dialogs of the chat program and "Manual connect".

#include "platform/window/window.h"

namespace chat {

void ManualConnectDialog(win::Hwnd owner);    // dialog 261
void PortSettingsDialog(win::Hwnd owner);     // dialog 262
void MiscSettingsDialog(win::Hwnd owner);     // dialog 263
void PgpSettingsDialog(win::Hwnd owner);      // dialog 272
void AccountSettingsDialog(win::Hwnd owner);  // dialog 557

}  // namespace chat
