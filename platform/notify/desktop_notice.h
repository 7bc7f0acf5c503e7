// SPDX-License-Identifier: MIT
#pragma once
// Telling the user outside the program's windows: a freedesktop desktop
// notification (org.freedesktop.Notifications.Notify on the session D-Bus).

#include <string>

namespace notify {

// Shows summary and body as plain text. Without a session bus, or without a
// notification service on it, nothing is shown and false is returned; the
// call never waits more than a moment. Any thread may call it.
bool ShowDesktopNotice(const std::string& summary, const std::string& body);

}  // namespace notify
