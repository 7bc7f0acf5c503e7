// SPDX-License-Identifier: MIT
#pragma once
// Control ids of the hailing address list (258) and of its popup menu.
// The build also writes them for the Python tests (chat_ids.py).

namespace chat {

constexpr int HailingNames = 1000;     // list box: the records' names, sorted; item handle = record index
constexpr int HailingNote = 1001;      // multi-line: the note of the hail
constexpr int BusyNowButton = 1002;    // "~Busy now ..."
constexpr int BusyNow2Button = 1004;   // "B~usy now 2 ..."
constexpr int ListenForButton = 1005;  // "I will ~listen for ..."
constexpr int HailingNoteLimit = 350;  // characters the note takes

constexpr int HailingListPopup = 21051;
constexpr int PopAddRecord = 11052;
constexpr int PopEditRecord = 11053;
constexpr int PopDeleteRecord = 11054;

}  // namespace chat
