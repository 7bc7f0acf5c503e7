// SPDX-License-Identifier: MIT
// The notification popup (dialog 259) and the end of a popup suspension.

#include <algorithm>
#include <mutex>
#include <thread>
#include <utility>

#include "mailcheck/check/check_run.h"
#include "mailcheck/resources/resources.h"
#include "mailcheck/shell/checker_window.h"
#include "mailcheck/state/checker_flags.h"
#include "shared/dialog_frame.h"
#include "shared/placement.h"

namespace mailcheck {
namespace {

// Tells the user the result of a check in a modal popup and times the end of a popup suspension.
// ChecksPaused is set to 1 when the popup opens and back to 0 when it goes; the buttons close it,
// open the preview, start the mail program or suspend further popups. A suspension sets
// PopupSuspended in the saved settings and leaves the wait to resumeThread, which clears the flag
// when the time is up. The popup can run on a worker, so work for the main thread is posted there.
constexpr int MinSuspendMinutes = 1;
constexpr int MaxSuspendMinutes = 60;

struct PopupParams : CreateParams {
    std::string status;
};

// ResumePopups: one owned thread; a new suspension replaces a running one.
std::mutex resumeMutex;
// Guarded by resumeMutex; it is moved out under the lock and joined after the unlock.
std::jthread resumeThread;

// 10 minutes become a wait of 600000 ms. When PauseFor returns false the flag stays set, so a
// timer that was replaced or ended does not lift the suspension.
void StartResumePopups(int minutes) {
    std::jthread next([minutes](std::stop_token stop) {
        if (!PauseFor(TheSystemClock(), stop, minutes * 60000)) return;
        ChangeCheckerSettings([](CheckerSettings& s) { s.PopupSuspended = 0; });
        SaveCheckerSettings();
    });
    std::jthread previous;
    {
        std::lock_guard lock(resumeMutex);
        previous = std::exchange(resumeThread, std::move(next));
    }
    // previous ends here: a stop request cuts its wait short, then it is joined.
}

// A spin value that cannot be read counts as 10, and 75 becomes 60. This changes memory only; both
// callers save afterwards.
void TakeSuspendMinutes(win::Hwnd dialog) {
    const int minutes = win::SpinValue(dialog, PopupSuspendMinutes).value_or(10);
    ChangeCheckerSettings([minutes](CheckerSettings& s) {
        s.SuspendMinutes = std::clamp(minutes, MinSuspendMinutes, MaxSuspendMinutes);
    });
}

std::intptr_t PopupProc(win::Hwnd dialog, const win::Message& m) {
    switch (m.msg) {
        case win::Msg::InitDialog: {
            DialogFrameHelper(dialog, dialog, m);
            ChecksPaused = 1;
            const CheckerSettings s = CurrentCheckerSettings();
            if (s.PopupBeep != 0) PlayTune(MailTune);
            CenterOnScreen(dialog);
            win::SpinSetLimits(dialog, PopupSuspendMinutes, MinSuspendMinutes, MaxSuspendMinutes);
            win::SpinSetValue(dialog, PopupSuspendMinutes, s.SuspendMinutes);
            // After the spin button has its value: only the user's turn of it stops the timer.
            if (s.PopupAutoclose != 0) win::StartTimer(dialog, PopupAutocloseTimer, PopupAutocloseMs(s));
            if (auto* params = DialogParams<PopupParams>(dialog))
                win::SetItemText(dialog, PopupStatus, params->status);
            return 0;
        }
        case win::Msg::Timer:
            if (m.p1 == PopupAutocloseTimer) win::PostClose(dialog);
            return 0;
        case win::Msg::Control:
            // The user turns the spin button: the popup stays until a button is pressed.
            if (m.p1 == PopupSuspendMinutes) win::StopTimer(dialog, PopupAutocloseTimer);
            return 0;
        case win::Msg::Command:
            switch (m.p1) {
                case PopupOk:
                    win::PostClose(dialog);
                    break;
                case PopupOkSuspend:
                    ChecksPaused = 0;
                    // During a suspension the button just closes the popup, so the running timer
                    // keeps its end time.
                    if (CurrentCheckerSettings().PopupSuspended == 0) {
                        TakeSuspendMinutes(dialog);
                        ChangeCheckerSettings([](CheckerSettings& s) { s.PopupSuspended = 1; });
                        SaveCheckerSettings();
                        StartResumePopups(CurrentCheckerSettings().SuspendMinutes);
                    }
                    win::PostClose(dialog);
                    break;
                case PopupStartPreview:
                    // The preview window opens on the main thread, from the checker's menu command.
                    win::StopTimer(dialog, PopupAutocloseTimer);
                    win::PostClose(dialog);
                    // Set before the command is posted, so the flag is already 1 when the command
                    // is handled; PreviewProc clears it on Destroy.
                    PreviewRequested = 1;
                    win::PostCommand(win::Owner(dialog), CmdPreview);
                    break;
                case PopupStartProgram:
                    win::StopTimer(dialog, PopupAutocloseTimer);
                    win::PostClose(dialog);
                    win::PostToGui(StartMailProgramFromWindow);
                    break;
                default:
                    break;
            }
            return 0;
        case win::Msg::Destroy:
            // Runs however the popup was closed, so minutes turned before OK or an autoclose are
            // kept too.
            TakeSuspendMinutes(dialog);
            ChecksPaused = 0;
            SaveCheckerSettings();
            return DialogFrameHelper(dialog, dialog, m);
        default:
            return DialogFrameHelper(dialog, dialog, m);
    }
}

}  // namespace

void RunNotificationPopup(win::Hwnd owner, const std::string& status, std::stop_token stop) {
    if (stop.stop_requested()) return;
    auto params = std::make_unique<PopupParams>();
    params->status = status;
    const win::Hwnd popup = OpenDialog(owner, NotificationPopupId, PopupProc, std::move(params));
    if (popup == win::NoWindow) return;
    // A stop request that came after the test above makes the constructor call this at once, so it
    // is not lost. The callback runs on the requesting thread, hence a posted close.
    std::stop_callback close(stop, [popup] { win::PostClose(popup); });
    win::ProcessDialog(popup);
}

void StopResumePopups() {
    // Destroyed after the lock is released: it requests the stop and joins. With no timer it does
    // nothing.
    std::jthread ending;
    {
        std::lock_guard lock(resumeMutex);
        ending = std::move(resumeThread);
    }
}

}  // namespace mailcheck
