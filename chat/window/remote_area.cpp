// SPDX-License-Identifier: MIT
#include "chat/window/remote_area.h"

#include "chat/resources/resources.h"
#include "chat/window/main_window_handles.h"

namespace chat {

// Reads the shared handle once, so test and append use the same window; without a window the line
// is dropped.
void AppendToRemoteArea(const std::string& line) {
    const win::Hwnd dialog = MainDialog;
    if (dialog != win::NoWindow) win::MleAppendLine(dialog, RemoteArea, line, RemoteAreaKeep);
}

}  // namespace chat
