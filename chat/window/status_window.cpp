// SPDX-License-Identifier: MIT
#include "chat/window/status_window.h"

#include "chat/resources/resources.h"
#include "chat/window/main_window_handles.h"

namespace chat {

// Puts titles, status and button texts into the main window. Each function that touches the window
// copies the atomic handle into a local first, so its check and its later calls use the same
// value, and with NoWindow it does nothing or returns an empty string. Title and status texts
// travel through the shared TitleText and StatusText, which have to be built before they are read
// here.
void ShowTitle() {
    BuildTitle();
    SetTitleBar(TitleText.Get());
}

// BuildStatus runs first, as the argument: its result is the colour, while the text reaches
// PutStatus through StatusText.
void ShowStatus(StatusKind kind) { PutStatus(BuildStatus(kind)); }

void PutStatus(int color) {
    const win::Hwnd dialog = MainDialog;
    if (dialog == win::NoWindow) return;
    const win::Hwnd line = win::Control(dialog, StatusLine);
    win::SetColorIndex(line, win::PresParam::Foreground, color);
    win::SetWindowText(line, StatusText.Get());
}

// Writes to MainFrame, which carries the title bar; the controls are reached through MainDialog.
void SetTitleBar(const std::string& text) {
    const win::Hwnd frame = MainFrame;
    if (frame != win::NoWindow) win::SetWindowText(frame, text);
}

void SetListenButton(const std::string& text, int colorIndex) {
    const win::Hwnd dialog = MainDialog;
    if (dialog == win::NoWindow) return;
    const win::Hwnd button = win::Control(dialog, ListenButton);
    win::SetColorIndex(button, win::PresParam::Foreground, colorIndex);
    win::SetWindowText(button, text);
}

// The empty string for a missing window equals none of the state texts, so a comparison with any
// of them fails.
std::string ListenButtonText() {
    const win::Hwnd dialog = MainDialog;
    return dialog == win::NoWindow ? std::string() : win::ItemText(dialog, ListenButton);
}

std::string MonitorButtonText() {
    const win::Hwnd dialog = MainDialog;
    return dialog == win::NoWindow ? std::string() : win::ItemText(dialog, MonitorButton);
}

void SetMainItemText(int id, const std::string& text) {
    if (const win::Hwnd dialog = MainDialog; dialog != win::NoWindow) win::SetItemText(dialog, id, text);
}

void EnableMainItem(int id, bool enabled) {
    if (const win::Hwnd dialog = MainDialog; dialog != win::NoWindow) win::EnableItem(dialog, id, enabled);
}

}  // namespace chat
