// SPDX-License-Identifier: MIT
#pragma once
// The steps that end a session when its worker sees the connection end (the
// partner left or the connection broke), in their order, as data; the
// connection code carries each one out.

#include <vector>

#include "chat/state/status_text.h"

namespace chat {

enum class EndStep {
    StopClock,            // the elapsed-time clock (a session, not the hail connect)
    ClearSessionFlags,    // connecting, receiving, offer, decision, connected, listening
    EnableSendFile,       // the File menu's "Send file" item
    ShowTitle,            // the plain title
    ShowStatus,           // the status line of the given kind
    CancelSockets,        // chat and listening sockets
    DisconnectTones,      // 800 Hz for 100 ms, 1200 Hz for 50 ms
    CloseSockets,         // the same, closed
    ListenOff,            // ListenButton reads "Listen OFF"
    EnableSessionButtons  // Listen, Monitor and Hail buttons
};

struct EndOfConnection {
    StatusKind status = StatusKind::SessionEnded;
    std::vector<EndStep> steps;
};

// A session's end (status SessionEnded, clock stopped), or the hail-connect
// worker's (status Normal, the clock left alone).
EndOfConnection EndOfConnectionSteps(bool hailConnect);

}  // namespace chat
