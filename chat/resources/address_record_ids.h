// SPDX-License-Identifier: MIT
#pragma once
// Control ids of the dialogs that add (259) and edit (759) a record of the
// hailing address list; both have the same controls.
// The build also writes them for the Python tests (chat_ids.py).

namespace chat {

constexpr int RecordName = 1000;
constexpr int RecordAddress = 1001;
constexpr int RecordRemark = 1002;
constexpr int RecordSave = 1003;
constexpr int RecordCancel = 1004;

}  // namespace chat
