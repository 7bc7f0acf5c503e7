// SPDX-License-Identifier: MIT
#pragma once
// Direct hails in the main window: the listener and the senders with the
// real settings, status line, notices, boxes and dialog 271. Start and stop
// run on the GUI thread, which owns the workers and joins them.

#include <string>

namespace chat {

// Starts the listener with the port and MonitorMode of this moment; one
// already running is stopped and joined first.
void StartDirectHailListener();
// Stops and joins the listener (an open dialog 271 is closed as declined)
// and clears DirectHailActive. Nothing happens when none runs.
void StopDirectHailListener();
// Starts a direct hail to a hailing-list record ("*" or "#" name) and
// returns at once.
void StartSendDirectHail(const std::string& recordName, const std::string& host);
// The main window is being destroyed: the listener and every sender are
// stopped and joined.
void StopDirectHails();

}  // namespace chat
