// SPDX-License-Identifier: MIT
#pragma once
// What workers change in the main window: the title bar, the status line and
// the texts of its buttons. Any thread may call these; each does nothing once
// the main window is gone.

#include <string>

#include "chat/state/status_text.h"

namespace chat {

// The texts of ListenButton and MonitorButton are the session's visible
// state: commands compare against them.
inline constexpr const char* ListenOffText = "Listen OFF";
inline constexpr const char* ListenOnText = "Listen ON";
inline constexpr const char* ConnectedText = "Connected!";
inline constexpr const char* MonitorOnText = "Monitor ON";
inline constexpr const char* MonitorOffText = "Monitor OFF";

// The only timer of the main window: the elapsed-time clock of the status line.
constexpr int ElapsedTimerId = 100;
constexpr int ElapsedTimerMs = 1000;

void ShowTitle();                           // BuildTitle into the frame's title bar
void ShowStatus(StatusKind kind);           // BuildStatus into StatusLine with its colour
void PutStatus(int colorIndex);             // StatusText as it stands into StatusLine
void SetTitleBar(const std::string& text);  // a notice text in the title bar
void SetListenButton(const std::string& text, int colorIndex);
std::string ListenButtonText();
std::string MonitorButtonText();
// The text of a control of the main window ("" once the window is gone).
void SetMainItemText(int id, const std::string& text);
void EnableMainItem(int id, bool enabled);

}  // namespace chat
