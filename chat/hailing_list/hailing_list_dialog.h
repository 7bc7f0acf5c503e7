// SPDX-License-Identifier: MIT
#pragma once
// The hailing address list (dialog 258) and the dialogs that add and edit a
// record (259, 759). The list shows the names of the records in "ql.dat";
// a double click hails the record (SendMode, from the Hail button) or edits
// it (EditMode, from the menu item "H~ailing list"); its popup menu adds,
// edits and deletes records.

#include <string_view>

#include "platform/window/window.h"

namespace chat {

// Passed in the dialog's create record: never renumber.
enum class HailingListMode { SendMode = 0, EditMode = 1 };

// The frame's title in each mode.
inline constexpr std::string_view SendModeTitle = "Double left click to send.  Right click for menu.";
inline constexpr std::string_view EditModeTitle = "Double left click to edit.  Right click for menu.";

// The ready-made notes of the busy buttons: two blanks where the user types
// the minutes.
inline constexpr std::string_view BusyNowNote = "I am busy right now but Hail me again in about  minutes.";
inline constexpr std::string_view BusyNow2Note = "I am busy right now but I will Hail you in about  minutes.";
inline constexpr std::string_view ListenForNote =
    "I will listen for you to connect to this hail for about  minutes.";

// Runs the list modally, owned by owner (the main window).
void HailingListDialog(win::Hwnd owner, HailingListMode mode);

}  // namespace chat
