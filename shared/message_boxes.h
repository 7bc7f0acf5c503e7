// SPDX-License-Identifier: MIT
#pragma once
// The standard message boxes of both programs. Each is application-modal to
// its owner; called from a worker thread it runs on the GUI thread and the
// worker waits for the answer.

#include <string>
#include <string_view>

#include "platform/window/window.h"

// OK with a warning icon; returns the button pressed (win::BoxResult).
int WarningBox(win::Hwnd owner, const std::string& title, const std::string& text);

// OK and Cancel with a warning icon; true unless Cancel was pressed (an error
// of the box itself counts as OK).
bool ConfirmBox(win::Hwnd owner, const std::string& title, const std::string& text);

// The title "Error! " + message (at most 255 characters, the message cut) and
// the number in decimal as text; OK with a warning icon, owned by the desktop.
int ErrorCodeBox(int number, std::string_view message);

// The title ErrorCodeBox shows.
std::string ErrorCodeTitle(std::string_view message);
constexpr std::size_t ErrorCodeTitleLimit = 255;
