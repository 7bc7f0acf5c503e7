// SPDX-License-Identifier: MIT
#pragma once
// Control ids of the phrase window (264), its popup menu and the dialogs that
// add (265) and edit (565) a phrase. The build also writes them for the
// Python tests (chat_ids.py).

namespace chat {

constexpr int PhraseListBox = 1000;  // the phrases, sorted; item handle = record index

constexpr int PhrasePopup = 21151;
constexpr int PopAddPhrase = 11152;
constexpr int PopEditPhrase = 11153;
constexpr int PopDeletePhrase = 11154;

constexpr int PhraseText = 1000;    // multi-line: the phrase
constexpr int PhraseSave = 1001;    // "~Save"
constexpr int PhraseCancel = 1002;  // "~Cancel"
constexpr int PhraseLabel = 1005;   // "Enter favorite phrase"
constexpr int PhraseTextLimit = 500;

}  // namespace chat
