// SPDX-License-Identifier: MIT
#pragma once
// Files dropped on LocalEntry (offered to the partner or pasted as text) and
// the conversation dragged out of RemoteArea as "TEMP1.TXT".

#include <cstdint>
#include <string>

#include "platform/window/window.h"

namespace chat {

// The most a pasted file may hold.
constexpr std::uintmax_t PasteLimit = 4000;
// The file the conversation is dragged out as, in the program's folder.
constexpr const char* DragFileName = "TEMP1.TXT";

// Sets up both fields of the main window (GUI thread, at start-up).
void InstallDragAndDrop(win::Hwnd dialog);

// Pastes the file into LocalEntry as text, unsent (GUI thread).
void PasteFileWorker(const std::string& path);

}  // namespace chat
