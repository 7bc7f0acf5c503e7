// SPDX-License-Identifier: MIT
// The mail hail monitor with the real Monitor button, status line, title,
// boxes, tones, prompt, hail log and desktop notification.

#include "chat/mail_hail/monitor_window.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>

#include "chat/mail_hail/hail_dialogs.h"
#include "chat/mail_hail/mail_hail_monitor.h"
#include "chat/notice/notice.h"
#include "chat/notice/notice_player.h"
#include "chat/resources/resources.h"
#include "chat/state/connection_state.h"
#include "chat/state/hail_state.h"
#include "chat/state/settings.h"
#include "chat/window/main_window_handles.h"
#include "chat/window/status_window.h"
#include "platform/notify/desktop_notice.h"
#include "platform/sound/tone.h"
#include "shared/message_boxes.h"

namespace chat {
namespace {

// Ties the mail hail monitor to the main window and keeps at most one of them, in the object
// behind State. StartMailMonitor joins the previous monitor before it makes the next,
// StopMailMonitor only asks for the end and returns, and EndMailMonitor takes the monitor out and
// waits for it. The joins are done outside the mutex, which guards just the pointer. The effects
// look up window handles and settings when they are called, so they follow what has changed since
// the monitor was made.
constexpr const char* HailedSummary = "You are being hailed!";

void RefreshStatus() { ShowStatus(Listening != 0 ? StatusKind::WhileListening : StatusKind::Normal); }

// The mutex covers who owns the monitor, not the monitor's own work. Whoever moves the pointer out
// under the lock becomes the one that joins it.
struct Running {
    std::mutex mutex;
    std::unique_ptr<MailHailMonitor> monitor;
};
Running& State() {
    static Running running;
    return running;
}

// The legacy notice plays on the notice player, after the notices before it.
void StartLegacyNotice() {
    Notices().Play([] {
        LegacyNoticeEffects fx;
        fx.beep = sound::Beep;
        fx.putStatus = [](std::string_view text) {
            // Set before the call because PutStatus is given no text of its own.
            StatusText.Set(std::string(text));
            PutStatus(-1);
        };
        fx.restoreStatus = RefreshStatus;
        fx.sleep = [](int ms) { Notices().Sleep(std::chrono::milliseconds(ms)); };
        NotifyLegacyHails(fx);
    });
}

void NotifyDesktop(const HailTable& hails) {
    const win::Hwnd frame = MainFrame;
    // With the main window in front the desktop notice is left out. If there is no main window at
    // all, it is still shown.
    if (frame != win::NoWindow && win::IsActiveWindow(frame)) return;
    // The first entry is taken as the newest, so the table must hold at least one hail here.
    const HailEntry& newest = hails[0];
    notify::ShowDesktopNotice(HailedSummary, newest.From + "\n" + newest.Note);
}

MonitorEffects WindowEffects() {
    MonitorEffects fx;
    fx.loadSettings = [] {
        // The settings as the dialogs left them: account changes take effect at the next check.
        MonitorSettings s;
        s.popServer = Settings.PopServer.Get();
        s.popAddress = Settings.PopAddress.Get();
        s.popPassword = Settings.PopPassword.Get();
        s.ignoreQuilletHails = Settings.IgnoreQuilletHails != 0;
        return s;
    };
    fx.setButtonColor = [](int color) {
        // The dialog may be gone by the time the monitor reports, so the handle is read once,
        // tested and then used.
        if (const win::Hwnd dialog = MainDialog; dialog != win::NoWindow)
            win::SetColorIndex(win::Control(dialog, MonitorButton), win::PresParam::Foreground, color);
    };
    fx.refreshStatus = RefreshStatus;
    // Undoes the disabling done by StopMailMonitor, and covers a monitor that ended by itself too,
    // since the text goes back to off in either case.
    fx.showEnded = [] {
        EnableMainItem(MonitorButton, true);
        SetMainItemText(MonitorButton, MonitorOffText);
    };
    fx.beep = [](int hz, int ms) {
        if (MainDialog.load() != win::NoWindow) PlayTone(hz, ms);
    };
    fx.showBox = [](std::string_view title, std::string_view text) {
        WarningBox(MainDialog.load(), std::string(title), std::string(text));
    };
    fx.setTitle = [](std::string_view text) { SetTitleBar(std::string(text)); };
    fx.restoreTitle = ShowTitle;
    fx.notifyLegacyHails = StartLegacyNotice;
    fx.appendLog = [](const HailTable& hails, int last) { AppendHailLog(HailLogFileName, hails, last); };
    fx.runPrompt = [](const HailTable& hails, int count) {
        // The desktop notice and the tones go out before the prompt is opened. They do not depend
        // on the frame tested below, so without a main window only the prompt is left out.
        NotifyDesktop(hails);
        if (Settings.BeepHailReceived != 0) {
            PlayHailTones();
        }
        const win::Hwnd frame = MainFrame;
        if (frame != win::NoWindow) HailPromptDialog(frame, hails, count);
    };
    return fx;
}

// Joins a monitor that has ended (or is ending), serving its last window calls.
void Reap(std::unique_ptr<MailHailMonitor>& monitor) {
    // Null when no monitor was started yet or when another call has already taken it.
    if (!monitor) return;
    monitor->StopAndJoin(win::WaitServingWorkers);
    monitor.reset();
}

}  // namespace

void StartMailMonitor() {
    Running& r = State();
    std::unique_ptr<MailHailMonitor> old;
    {
        std::lock_guard lock(r.mutex);
        // Moved out under the lock and joined after it, so a wait for the old monitor does not
        // hold up others that need the mutex.
        old = std::move(r.monitor);
    }
    // Joining first keeps two monitors from overlapping, and it lets the old one's last calls,
    // such as resetting the button, land before the new one exists.
    Reap(old);
    const int intervalMs = MonitorIntervalMs(Settings.MonitorIntervalSeconds);
    auto monitor = std::make_unique<MailHailMonitor>(intervalMs, MonitorStop, WindowEffects());
    std::lock_guard lock(r.mutex);
    r.monitor = std::move(monitor);
}

void StopMailMonitor() {
    Running& r = State();
    MonitorStop = 1;
    bool running = false;
    {
        std::lock_guard lock(r.mutex);
        // With no monitor, or one that has finished, nothing is requested and the button is left
        // alone, since no showEnded would follow to enable it again. A finished monitor stays in
        // place until the next start or the end joins it.
        running = r.monitor && !r.monitor->Finished();
        if (running) r.monitor->RequestStop();
    }
    // Until the monitor has ended and given the button back.
    if (running) EnableMainItem(MonitorButton, false);
}

void EndMailMonitor() {
    Running& r = State();
    MonitorStop = 1;
    std::unique_ptr<MailHailMonitor> monitor;
    {
        std::lock_guard lock(r.mutex);
        // Leaves the shared pointer null, so a second call finds nothing to join.
        monitor = std::move(r.monitor);
    }
    Reap(monitor);
}

}  // namespace chat
