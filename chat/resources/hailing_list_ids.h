// SPDX-License-Identifier: MIT
#pragma once
// Ids of the hailing address list (dialog 258) and its popup menu, and of the
// dialogs that add (259) and edit (759) a record, which share their controls.
// The build also writes them for the Python tests (chat_ids.py).

namespace chat {

constexpr int HailingListDialogId = 258;
constexpr int AddRecordDialogId = 259;
constexpr int EditRecordDialogId = 759;

// The list.
constexpr int HailingNames = 1000;     // list box: the records' names, sorted; item handle = record index
constexpr int HailingNote = 1001;      // multi-line: the note of the hail
constexpr int BusyNowButton = 1002;    // "~Busy now ..."
constexpr int BusyNow2Button = 1004;   // "B~usy now 2 ..."
constexpr int ListenForButton = 1005;  // "I will ~listen for ..."
constexpr int HailingNoteLimit = 350;  // characters the note takes

// Its popup menu.
constexpr int HailingListPopup = 21051;
constexpr int PopAddRecord = 11052;
constexpr int PopEditRecord = 11053;
constexpr int PopDeleteRecord = 11054;

// The add and edit dialogs.
constexpr int RecordName = 1000;
constexpr int RecordAddress = 1001;
constexpr int RecordRemark = 1002;
constexpr int RecordSave = 1003;
constexpr int RecordCancel = 1004;

}  // namespace chat
