// SPDX-License-Identifier: MIT
#pragma once
// The checker window: a small frame without title bar whose client (dialog
// 256) shows the last check's status; every command is in its popup menu.

#include <stop_token>
#include <string>
#include <vector>

#include "mailcheck/check/check_run.h"
#include "mailcheck/state/check_texts.h"
#include "mailcheck/state/checker_settings.h"
#include "platform/window/window.h"

namespace mailcheck {

// Creates and shows the checker window; NoWindow when it cannot be made.
win::Hwnd CreateCheckerWindow();

// The check's effects on the window (check_window.cpp).
CheckEffects WindowCheckEffects(win::Hwnd dialog);
// The background colour index last given to CheckerStatus.
void SetStatusColor(win::Hwnd dialog, int colorIndex);
int StatusColor();
void PlayTune(const std::vector<Note>& tune);
// StartMailProgram with its warnings in boxes titled "Attention!".
void StartMailProgramFromWindow();

// The notification popup (dialog 259), modal on the calling thread; returns
// when it has closed. The stop request of the calling worker closes it.
void RunNotificationPopup(win::Hwnd owner, const std::string& status, std::stop_token stop);
// Ends a pending popup suspension timer (program end).
void StopResumePopups();

// The preview window (dialog 260 in its frame), modal on the calling thread;
// returns when it has closed. The stop request of a calling worker closes it.
void RunPreviewWindow(win::Hwnd owner, std::stop_token stop = {});

// The Settings dialog (257), the chat integration dialog (263) and the About box (258).
void RunSettingsDialog(win::Hwnd owner);
void RunChatIntegrationDialog(win::Hwnd owner);
void RunAboutBox(win::Hwnd owner);

// The help page in the help window titled "Courlet Help" (menu and About box).
void ShowCheckerHelp();
void CloseCheckerHelp();

}  // namespace mailcheck
