// SPDX-License-Identifier: MIT
#pragma once
// The mail hail monitor in the main window: its effects built from the
// window layer, the settings, tones and the desktop notification, and the
// one monitor that runs.

namespace chat {

// Starts the monitor (the Monitor button reads "Monitor ON" already). A
// monitor that has ended is joined first.
void StartMailMonitor();
// Asks the running monitor to end at once (MonitorStop, MonitorWake, its
// server exchange cancelled) and returns; the monitor gives the button back
// when it has ended.
void StopMailMonitor();
// Stops the monitor and its notice and waits for both (the main window is
// being destroyed).
void EndMailMonitor();

}  // namespace chat
