// SPDX-License-Identifier: MIT
#pragma once
// The main window: dialog 256 as the client of the main frame, and the small
// boxes it opens. Workers do not include this header: they reach the window
// through chat/window/ (its handles and the status-window texts).

#include <atomic>
#include <functional>
#include <string>

#include "chat/window/main_window_handles.h"
#include "chat/window/status_window.h"

namespace chat {

inline std::atomic<int> PhraseStartsMinimized{0};

// Creates the frame with the main window as its client and shows it; the
// frame, or NoWindow when it cannot be created.
win::Hwnd CreateMainWindow();

// The two small boxes the main window opens.
void AboutBox(win::Hwnd owner);
void CurrentAddressBox(win::Hwnd owner);
// The partner's information box; returns at once.
struct PartnerInformation;
void ShowPartnerInformationInABox(const PartnerInformation& info);

// The procedure of a small box that shows a few texts: placed near its owner,
// filled by fill at its start, closed by its OK button.
struct InfoBoxPlace {
    int dx, dy;
};
std::intptr_t InfoBoxProc(win::Hwnd dialog, const win::Message& m, InfoBoxPlace place, int okButton,
                          const std::function<void()>& fill);

}  // namespace chat
