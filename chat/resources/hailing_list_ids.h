// SPDX-License-Identifier: MIT
#pragma once
// Ids of the hailing address list (dialog 258), its popup menu, and the add
// and edit dialogs of a record (259 and 759), used by their templates, their
// procedures and the tests.

namespace chat {

constexpr int HailingListDialogId = 258;
constexpr int AddRecordDialogId = 259;
constexpr int EditRecordDialogId = 759;

namespace hailing_list {
constexpr int NameList = 1000;   // list box: the records' names, sorted; item handle = record index
constexpr int NoteField = 1001;  // multi-line: the note of the hail
constexpr int BusyNow = 1002;    // "~Busy now ..."
constexpr int BusyNow2 = 1004;   // "B~usy now 2 ..."
constexpr int ListenFor = 1005;  // "I will ~listen for ..."
constexpr int NoteLimit = 350;   // characters the note field takes

constexpr int PopupMenu = 21051;
constexpr int AddRecord = 11052;
constexpr int EditRecord = 11053;
constexpr int DeleteRecord = 11054;
}  // namespace hailing_list

// Dialogs 259 and 759 share their controls.
namespace record_dialog {
constexpr int NameEntry = 1000;
constexpr int AddressEntry = 1001;
constexpr int RemarkField = 1002;
constexpr int Save = 1003;
constexpr int Cancel = 1004;
}  // namespace record_dialog

}  // namespace chat
