// SPDX-License-Identifier: MIT
#pragma once
// The hail prompt (dialog 260) and the hail log list (dialog 580): both list
// senders, show the selected hail and connect to its sender.

#include "chat/hail/hail_log.h"
#include "platform/window/window.h"

namespace chat {

// Runs the prompt modally for the first `count` hails and returns when the
// user closed it. Any thread may call it (the monitor does); the dialog
// itself lives on the GUI thread.
void HailPromptDialog(win::Hwnd owner, const HailTable& hails, int count);
// The log list, modal, on the GUI thread. "No log file found." when there is none.
void HailLogDialog(win::Hwnd owner);

}  // namespace chat
