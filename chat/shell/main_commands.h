// SPDX-License-Identifier: MIT
#pragma once
// The command handling of the main window.

#include "platform/window/window.h"

namespace chat {

// Carries out one command of the main window (menu item, accelerator,
// button or popup-menu item id).
void MainCommand(win::Hwnd dialog, int id);

// The popup menus of the two text areas, loaded when the main window starts.
void LoadPopupMenus(win::Hwnd dialog);

}  // namespace chat
