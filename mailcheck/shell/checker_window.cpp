// SPDX-License-Identifier: MIT
// The checker window procedure: start-up, the popup menu's commands, the
// float-to-top timer, and the end, which stops and joins every worker.

#include "mailcheck/shell/checker_window.h"

#include <memory>

#include "mailcheck/check/check_worker.h"
#include "mailcheck/check/mailbox.h"
#include "mailcheck/check/play_wave.h"
#include "mailcheck/resources/resources.h"
#include "mailcheck/state/checker_flags.h"
#include "shared/dialog_frame.h"
#include "shared/message_boxes.h"
#include "shared/worker_list.h"

namespace mailcheck {
namespace {

// Runs the checker window from its first message to its last. CheckerWindowProc passes start-up to
// Initialize, menu choices to Command and the end to Destroy, while the timer reaps finished
// workers and raises the window. StartWorker gives a CheckWorker the window's effects and lets it
// run RunAutocheck or RunCheckOnce. The workers' list is touched by the GUI thread alone; the
// workers themselves learn of a stop through their tokens.
constexpr const char* FrameText = "Courlet";
// Shown at a start without an account: the window has no title bar or menu
// bar, so this is how a first-time user learns where the commands are.
constexpr const char* MenuHint = "Right-click for the menu";
constexpr std::uint32_t CheckerFrameFlags =
    win::FrameSizeBorder | win::FrameTaskList | win::FrameMoveByClient;

// The workers, owned by the GUI thread: started by commands, reaped by the
// timer once they have ended, stopped and joined when the window goes.
struct Workers {
    WorkerList<CheckWorker> checks;          // checks once, and autochecks started before the latest
    std::unique_ptr<CheckWorker> autocheck;  // the latest autocheck, which Stop autocheck ends
    win::PopupMenu menu = 0;
};

// Built at the first call and the same object ever after. It has no lock, so call this from the
// GUI thread only.
Workers& TheWorkers() {
    static Workers workers;
    return workers;
}

// Runs at each tick of the float timer and before a new worker starts, so ended workers do not
// pile up. Resetting autocheck leaves a null pointer, which the stop command tests for.
void ReapFinished() {
    Workers& w = TheWorkers();
    w.checks.ReapFinished();
    if (w.autocheck && w.autocheck->Finished()) {
        w.autocheck->StopAndJoin(win::WaitServingWorkers);
        w.autocheck.reset();
    }
}

void StartWorker(win::Hwnd dialog, bool autocheck) {
    ReapFinished();
    const CheckEffects fx = WindowCheckEffects(dialog);
    // The lambda copies fx and autocheck, since the worker runs on after this function has
    // returned and references to them would dangle.
    auto worker = std::make_unique<CheckWorker>(
        CheckerPop3Options(), [fx, autocheck](mail::Pop3Session& pop, std::stop_token stop) {
            if (autocheck) {
                RunAutocheck(pop, stop, fx);
            } else {
                RunCheckOnce(pop, stop, fx);
            }
        });
    Workers& w = TheWorkers();
    if (autocheck) {
        // A second start does not end the earlier autocheck here. Moving it to checks keeps it
        // owned until it is reaped or joined; assigning over the pointer would destroy it at once.
        if (w.autocheck) w.checks.Add(std::move(w.autocheck));
        w.autocheck = std::move(worker);
    } else {
        w.checks.Add(std::move(worker));
    }
}

void StopAllWorkers() {
    Workers& w = TheWorkers();
    // The autocheck is told to stop before the others are waited for, so it winds down during that
    // wait. The order shortens the close, and the join below completes it.
    if (w.autocheck) w.autocheck->RequestStop();
    w.checks.StopAll(win::WaitServingWorkers);
    if (w.autocheck) w.autocheck->StopAndJoin(win::WaitServingWorkers);
    w.autocheck.reset();
}

// Changes the settings and saves them at once, so a suspension does not come back at the next
// load.
void ClearSuspension() {
    ChangeCheckerSettings([](CheckerSettings& s) { s.PopupSuspended = 0; });
    SaveCheckerSettings();
}

void WarnIncomplete(win::Hwnd dialog) {
    WarningBox(dialog, std::string(AttentionTitle), std::string(IncompleteSettingsWarning));
}

void Initialize(win::Hwnd dialog, const win::Message& m) {
    const win::Hwnd frame = win::FrameOf(dialog);
    DialogFrameHelper(frame, dialog, m);
    HailFound = 0;
    FloatAllowed = 1;
    PreviewRequested = 0;
    ChecksPaused = 0;
    // This copy serves the whole start-up. Changes made through ChangeCheckerSettings below do not
    // show in it.
    const CheckerSettings s = LoadCheckerSettings();
    SetStatusColor(dialog, CheckingColor);
    ChangeCheckerSettings([](CheckerSettings& r) { r.PopupSuspended = 0; });
    win::SetFontName(win::Control(dialog, CheckerStatus), "8.Helv");
    LoadMultimedia();
    if (s.Complete()) {
        win::SetItemText(dialog, CheckerTitle, s.MailServer);
        // Autocheck keeps the checking colour set above, and the other modes replace it. A mode
        // that is neither of the two named ones starts no worker.
        switch (s.StartupMode) {
            case CheckOnce:
                SetStatusColor(dialog, NotCheckingColor);
                StartWorker(dialog, false);
                break;
            case Autocheck:
                StartWorker(dialog, true);
                break;
            default:
                SetStatusColor(dialog, NotCheckingColor);
                break;
        }
    } else {
        win::SetItemText(dialog, CheckerStatus, MenuHint);
    }
    TheWorkers().menu = win::LoadPopupMenu(CheckerMenuId, dialog);
    win::SubclassControl(dialog, CheckerTitle);
    win::SubclassControl(dialog, CheckerStatus);
    // The saved place goes through FitOnScreen, as the screen may have changed since it was
    // stored. Minimizing comes after, so that restoring the window brings it back to this place.
    win::SetWindowPos(frame, win::FitOnScreen({s.WindowX, s.WindowY, s.WindowWidth, s.WindowHeight}));
    if (s.MinimizeAtStartup != 0) win::MinimizeWindow(frame);
    win::StartTimer(dialog, FloatTimer, FloatTimerMs);
}

void ShowMenu(win::Hwnd dialog) {
    // Loads the settings anew, so the title and the tick match them whenever the menu opens.
    const CheckerSettings s = LoadCheckerSettings();
    if (s.Complete()) win::SetItemText(dialog, CheckerTitle, s.MailServer);
    win::CheckMenuItem(dialog, CmdMinimizeAtStartup, s.MinimizeAtStartup != 0);
    win::ShowPopupMenu(TheWorkers().menu);
}

void Command(win::Hwnd dialog, int command) {
    const win::Hwnd frame = win::FrameOf(dialog);
    switch (command) {
        case CmdStartAutocheck:
            // Comes before the check for a complete account, so the suspension ends even if no
            // worker can start.
            ClearSuspension();
            if (!CurrentCheckerSettings().Complete()) {
                WarnIncomplete(dialog);
                break;
            }
            SetStatusColor(dialog, CheckingColor);
            StartWorker(dialog, true);
            break;
        case CmdStopAutocheck:
            PreviewRequested = 0;
            SetStatusColor(dialog, NotCheckingColor);
            // The flag and the token are both set. RequestStop does not wait, so the window stays
            // responsive, and ReapFinished collects the worker once it has ended.
            StopAutocheck = 1;
            if (const auto& latest = TheWorkers().autocheck)
                latest->RequestStop();  // its exchange is abandoned
            ClearSuspension();
            win::SetItemText(dialog, CheckerStatus, "");
            break;
        case CmdCheckNow:
            PreviewRequested = 0;
            ClearSuspension();
            if (CurrentCheckerSettings().Complete()) {
                StartWorker(dialog, false);
            } else {
                WarnIncomplete(dialog);
            }
            break;
        case CmdMinimizeAtStartup: {
            bool on = false;
            // Any value but 0 turns into 0, and 0 into 1. The new state leaves the callback
            // through on, so the tick shows what was stored.
            ChangeCheckerSettings([&on](CheckerSettings& s) {
                s.MinimizeAtStartup = s.MinimizeAtStartup != 0 ? 0 : 1;
                on = s.MinimizeAtStartup != 0;
            });
            win::CheckMenuItem(dialog, CmdMinimizeAtStartup, on);
            SaveCheckerSettings();
            break;
        }
        case CmdMinimizeNow: {
            const CheckerSettings s = CurrentCheckerSettings();
            win::SetWindowPos(frame, win::FitOnScreen({s.WindowX, s.WindowY, s.WindowWidth, s.WindowHeight}));
            win::MinimizeWindow(frame);
            break;
        }
        case CmdQuit:
            win::PostClose(dialog);
            break;
        case CmdSettings:
            // While this is 0 the timer does not raise the checker window, which would otherwise
            // cover the open dialog. It has to return to 1 afterwards or floating stays off.
            FloatAllowed = 0;
            RunSettingsDialog(dialog);
            FloatAllowed = 1;
            break;
        case CmdAbout:
            FloatAllowed = 0;
            RunAboutBox(dialog);
            FloatAllowed = 1;
            break;
        case CmdStartMailProgram:
            StartMailProgramFromWindow();
            break;
        case CmdPreview:
            FloatAllowed = 0;
            RunPreviewWindow(dialog);
            FloatAllowed = 1;
            break;
        case CmdChatSettings:
            RunChatIntegrationDialog(dialog);
            break;
        case CmdHelp:
            ShowCheckerHelp();
            break;
        default:
            break;
    }
}

void Destroy(win::Hwnd dialog, const win::Message& m) {
    const win::Hwnd frame = win::FrameOf(dialog);
    win::StopTimer(dialog, FloatTimer);
    CloseCheckerHelp();
    // Runs while the frame still exists, because its place is read here. A minimized window
    // returns early and keeps the last saved place, but the suspension is cleared in either case.
    ChangeCheckerSettings([frame](CheckerSettings& s) {
        s.PopupSuspended = 0;
        if (win::IsMinimized(frame)) return;
        const win::Rect r = win::WindowPos(frame);
        s.WindowX = r.x;
        s.WindowY = r.y;
        s.WindowWidth = r.cx;
        s.WindowHeight = r.cy;
    });
    // Saved before the workers are waited for, so the window's place is stored however long they
    // take to end.
    SaveCheckerSettings();
    StopAllWorkers();
    StopResumePopups();
    DialogFrameHelper(frame, dialog, m);
}

std::intptr_t CheckerWindowProc(win::Hwnd dialog, const win::Message& m) {
    switch (m.msg) {
        case win::Msg::InitDialog:
            Initialize(dialog, m);
            return 0;
        case win::Msg::ContextMenu:
            ShowMenu(dialog);
            return 0;
        case win::Msg::DoubleClick:
            // Takes the same path as Quit: the posted close leads to PostQuit, and the clean-up
            // waits for the Destroy message.
            win::PostClose(dialog);
            return 0;
        case win::Msg::Close:
            win::PostQuit(0);
            return 0;
        case win::Msg::Timer:
            if (m.p1 == FloatTimer) {
                ReapFinished();
                if (CurrentCheckerSettings().FloatToTop != 0 && FloatAllowed != 0)
                    win::RaiseWindow(win::FrameOf(dialog));
            }
            return 0;
        case win::Msg::Command:
            // The command id is in the low 16 bits of p1; the upper bits are masked off before the
            // switch.
            Command(dialog, static_cast<int>(m.p1 & 0xffff));
            return 0;
        case win::Msg::Destroy:
            Destroy(dialog, m);
            return 0;
        default:
            return DialogFrameHelper(win::FrameOf(dialog), dialog, m);
    }
}

}  // namespace

win::Hwnd CreateCheckerWindow() {
    const win::Hwnd frame = win::CreateFrame(win::Desktop, CheckerWindowId, CheckerWindowProc, FrameText,
                                             CheckerFrameFlags, nullptr);
    // Returns the failure value to the caller before the icon and the display touch a frame that
    // does not exist.
    if (frame == win::NoWindow) return frame;
    win::SetIcon(frame, CheckerWindowId);
    win::ShowWindow(frame, true);
    return frame;
}

}  // namespace mailcheck
