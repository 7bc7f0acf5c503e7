// SPDX-License-Identifier: MIT
#pragma once
// Control ids of the hail prompt (260, "You are being hailed!").
// The build also writes them for the Python tests (chat_ids.py).

namespace chat {

constexpr int PromptSenders = 1000;  // list box: the From of each hail, newest first
constexpr int PromptConnect = 1001;  // "~Connect" (default)
constexpr int PromptDismiss = 1002;  // "~Don't connect"
constexpr int PromptHailer = 1003;   // "IP : <address>   Ports : <ports>", dark blue
constexpr int PromptDate = 1004;     // Date, dark blue
constexpr int PromptReplyTo = 1005;  // Reply-To
constexpr int PromptReplyToLabel = 1006;
constexpr int PromptAutoSync = 1007;  // "Auto-synch ports"
constexpr int PromptNote = 1008;      // the note, read-only

}  // namespace chat
