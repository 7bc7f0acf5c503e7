// SPDX-License-Identifier: MIT
#pragma once
// The phrase window: dialog 264 in a top-level frame of its own, listing the
// phrases of "phr.dat"; a double click sends a phrase, its popup menu adds,
// edits and deletes them. Runs on the GUI thread.

namespace chat {

// Restores, activates and shows the phrase window when it exists; otherwise
// creates it at the stored place and size (minimized when asked) and keeps
// it in PhraseWindow.
void OpenPhraseWindow(bool minimized = false);

}  // namespace chat
