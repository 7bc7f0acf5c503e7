// SPDX-License-Identifier: MIT
#pragma once
// The handles of the main window and its popup menus. The shell sets them
// while the main window exists; workers read them to reach the window through
// the window layer, and find NoWindow once it is gone.

#include <atomic>

#include "platform/window/window.h"

namespace chat {

inline std::atomic<win::Hwnd> MainFrame{win::NoWindow};
inline std::atomic<win::Hwnd> MainDialog{win::NoWindow};
inline std::atomic<win::Hwnd> PhraseWindow{win::NoWindow};

// The popup menus of the two text areas (0 until the main window loads them).
inline std::atomic<win::PopupMenu> RemoteAreaPopup{0};
inline std::atomic<win::PopupMenu> LocalEntryPopup{0};

}  // namespace chat
