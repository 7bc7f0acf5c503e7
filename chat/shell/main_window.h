// SPDX-License-Identifier: MIT
#pragma once
// The main window: dialog 256 as the client of the main frame. Worker threads
// find it through MainFrame and MainDialog and change it only through the
// window layer.

#include <atomic>
#include <functional>
#include <string>

#include "platform/window/window.h"

namespace chat {

inline std::atomic<win::Hwnd> MainFrame{win::NoWindow};
inline std::atomic<win::Hwnd> MainDialog{win::NoWindow};
inline std::atomic<win::Hwnd> PhraseWindow{win::NoWindow};
inline std::atomic<int> PhraseStartsMinimized{0};

// The only timer of the main window: the elapsed-time clock.
constexpr int ElapsedTimerId = 100;
constexpr int ElapsedTimerMs = 1000;

// Creates the frame with the main window as its client and shows it; the
// frame, or NoWindow when it cannot be created.
win::Hwnd CreateMainWindow();

// Texts of the main window that any thread may refresh.
void ShowTitle();                        // BuildTitle into the frame's title bar
void ShowStatus(int kind);               // BuildStatus into StatusLine with its colour
void PutStatus(int colorIndex);          // StatusText as it stands into StatusLine
void SetTitleBar(const std::string& text);  // a notice text in the title bar
void SetListenButton(const std::string& text, int colorIndex);
std::string ListenButtonText();
std::string MonitorButtonText();

// The two small boxes the main window opens.
void AboutBox(win::Hwnd owner);
void CurrentAddressBox(win::Hwnd owner);

// The procedure of a small box that shows a few texts: placed near its owner,
// filled by fill at its start, closed by its OK button.
struct InfoBoxPlace {
    int dx, dy;
};
std::intptr_t InfoBoxProc(win::Hwnd dialog, const win::Message& m, InfoBoxPlace place, int okButton,
                          const std::function<void()>& fill);

}  // namespace chat
