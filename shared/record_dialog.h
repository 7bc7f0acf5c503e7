// SPDX-License-Identifier: MIT
#pragma once
// The small modal dialog that adds or edits one record of a list (a phrase,
// an entry of the hailing address list): placed beside the list, its fields
// filled on opening, "~Save" taken only when the fields it needs are filled,
// "~Cancel" closing it. Which fields there are and where a saved record goes
// belong to the list; every dialog of this shape runs through here.

#include <functional>

#include "platform/window/window.h"

struct RecordDialog {
    int saveId = 0;    // "~Save"
    int cancelId = 0;  // "~Cancel"
    int focusId = 0;   // the field that has the input focus on opening
    // On opening: the fields' limits and texts.
    std::function<void(win::Hwnd dialog)> fill;
    // "~Save": takes the fields; false keeps the dialog open (a field it
    // needs is empty) and nothing is taken.
    std::function<bool(win::Hwnd dialog)> save;
    // The dialog is going, however it was closed. Optional.
    std::function<void()> closed;
};

// Runs the dialog modally, owned by `owner`, placed at the chat program's
// offsets from it (PlaceNearOwner); returns once it is closed.
void RunRecordDialog(win::Hwnd owner, int dialogId, RecordDialog dialog);
