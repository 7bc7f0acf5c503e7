// SPDX-License-Identifier: MIT
#pragma once
// Control ids of the hail log list (580, "Vantrel log list").
// The build also writes them for the Python tests (chat_ids.py).

namespace chat {

constexpr int LogSenders = 1000;  // list box: the From of each logged hail, newest first
constexpr int LogConnect = 1001;  // "~Connect" (default)
constexpr int LogCancel = 1002;   // "~Cancel"
constexpr int LogHailer = 1003;   // "IP : <address>   Ports : <ports>", dark blue
constexpr int LogDate = 1004;     // Date, dark blue
constexpr int LogReplyTo = 1005;  // Reply-To
constexpr int LogReplyToLabel = 1006;
constexpr int LogAutoSync = 1007;  // "Auto-synch ports"
constexpr int LogNote = 1008;      // the note, read-only

}  // namespace chat
