// SPDX-License-Identifier: MIT
// The adapter between the check workers and the window layer: status and
// title texts, the status colour, tones, the notification methods and the
// programs a check starts.

#include <atomic>

#include "mailcheck/check/check_run.h"
#include "mailcheck/check/notify_user.h"
#include "mailcheck/check/play_wave.h"
#include "mailcheck/check/programs.h"
#include "mailcheck/resources/resources.h"
#include "mailcheck/shell/checker_window.h"
#include "mailcheck/state/checker_flags.h"
#include "platform/sound/tone.h"
#include "shared/message_boxes.h"

namespace mailcheck {
namespace {

// Connects the checks to the checker window through sets of callbacks. WindowCheckEffects makes
// the set a worker runs with, and its notifyUser makes a second one with WindowNotifyEffects for
// each notification. The callbacks hold the window handle by value, so they outlive the call that
// made them. The status colour is shared between the GUI thread and the workers, hence the atomic.
std::atomic<int> statusColor{CheckingColor};

NotifyEffects WindowNotifyEffects(win::Hwnd dialog) {
    NotifyEffects fx;
    fx.playTune = PlayTune;
    // Colours the control without touching statusColor, so StatusColor still reports the lasting
    // colour while the line flashes.
    fx.flashColor = [dialog](int color) {
        win::SetColorIndex(win::Control(dialog, CheckerStatus), win::PresParam::Background, color);
    };
    fx.setStatusColor = [dialog](int color) { SetStatusColor(dialog, color); };
    // Reads the settings at each call, so a suspension that begins during a check still counts.
    fx.popupSuspended = [] { return CurrentCheckerSettings().PopupSuspended != 0; };
    fx.runPopup = [dialog](const std::string& status, std::stop_token stop) {
        RunNotificationPopup(dialog, status, stop);
    };
    fx.playWave = [](const std::string& file) { PlayWave(SendMultimediaString, file, SoundVolume); };
    return fx;
}

}  // namespace

void SetStatusColor(win::Hwnd dialog, int colorIndex) {
    // The colour is remembered here because StatusColor answers from this value and does not ask
    // the window.
    statusColor = colorIndex;
    win::SetColorIndex(win::Control(dialog, CheckerStatus), win::PresParam::Background, colorIndex);
}

int StatusColor() { return statusColor; }

void PlayTune(const std::vector<Note>& tune) {
    for (const Note& note : tune) sound::Beep(note.frequencyHz, note.durationMs);
}

void StartMailProgramFromWindow() {
    // The warning belongs to the desktop, so this function needs no window handle and can serve
    // both the menu command and the startMailProgram effect.
    StartMailProgram(CurrentCheckerSettings(), [](const std::string& text) {
        WarningBox(win::Desktop, std::string(AttentionTitle), text);
    });
}

CheckEffects WindowCheckEffects(win::Hwnd dialog) {
    CheckEffects fx;
    fx.loadSettings = [] { return LoadCheckerSettings(); };
    fx.showStatus = [dialog](const std::string& text) { win::SetItemText(dialog, CheckerStatus, text); };
    fx.showTitle = [dialog](const std::string& text) { win::SetItemText(dialog, CheckerTitle, text); };
    fx.statusColor = [] { return StatusColor(); };
    fx.setStatusColor = [dialog](int index) { SetStatusColor(dialog, index); };
    fx.enableStatus = [dialog] { win::EnableItem(dialog, CheckerStatus, true); };
    fx.playTune = PlayTune;
    fx.notifyUser = [dialog](const CheckerSettings& s, const std::string& status, std::stop_token stop) {
        NotifyUser(s, status, stop, WindowNotifyEffects(dialog));
    };
    fx.startMailProgram = StartMailProgramFromWindow;
    fx.chatProgramRunning = [] { return IsChatProgramRunning(); };
    fx.startChatProgram = [](const CheckerSettings& s) { StartChatProgramForHail(s); };
    // Unlike the menu command, a preview opened by a check gets the worker's stop token, so that
    // ending the worker can reach it.
    fx.runPreview = [dialog](std::stop_token stop) { RunPreviewWindow(dialog, stop); };
    return fx;
}

}  // namespace mailcheck
