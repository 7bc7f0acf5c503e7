// SPDX-License-Identifier: MIT
#pragma once
// The two check workers' runs: one check (CheckOnceWorker) and the loop of
// checks (AutocheckWorker). They talk to the window and the user only through
// CheckEffects and wait only on its clock, so tests run them over a scripted
// session with recorders and a clock that only counts. A stop request ends a
// run at once: the session's socket is cancelled by the worker that owns it,
// every pause is cut short, and nothing more is shown.

#include <chrono>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

#include "mailcheck/state/check_texts.h"
#include "mailcheck/state/checker_settings.h"
#include "shared/clock.h"
#include "shared/mail/pop3_session.h"

namespace mailcheck {

inline constexpr int FailurePauseMs = 2000;     // before a failure text shows
inline constexpr int PausePollMs = 500;         // while the popup keeps checks waiting
inline constexpr int RedRestoreDelayMs = 3000;  // before a check started from red turns red again
inline constexpr int MinAutocheckSeconds = 15;
inline constexpr int MaxAutocheckSeconds = 100000;

// Colour indexes of CheckerStatus.
inline constexpr int CheckingColor = 5;     // cyan: a check or a loop is active
inline constexpr int NotCheckingColor = 2;  // red
inline constexpr int FlashColor = -2;       // white

struct CheckEffects {
    Clock* clock = &TheSystemClock();  // every pause of the run
    std::function<CheckerSettings()> loadSettings;
    std::function<void(const std::string&)> showStatus;  // CheckerStatus text
    std::function<void(const std::string&)> showTitle;   // CheckerTitle text
    std::function<int()> statusColor;
    std::function<void(int)> setStatusColor;
    std::function<void()> enableStatus;
    std::function<void(const std::vector<Note>&)> playTune;
    // NotifyUser with the settings' method; returns when the notification is over.
    std::function<void(const CheckerSettings&, const std::string& status, std::stop_token)> notifyUser;
    std::function<void()> startMailProgram;
    std::function<bool()> chatProgramRunning;
    std::function<void(const CheckerSettings&)> startChatProgram;
    // The preview window, modal on the worker's thread; a stop request closes it.
    std::function<void(std::stop_token)> runPreview;
};

// Pauses ms on the clock; false when a stop was requested (at once).
bool PauseFor(Clock& clock, std::stop_token stop, int ms);

enum class CheckEnd { Done, Stopped, Incomplete };

// One check as both workers run it; the session ends before the user is
// told for the CheckOnce family, after for the loop.
// autocheckSeconds (optional) receives the setting the check loaded.
CheckEnd RunOneCheck(mail::Pop3Session& pop, WorkerFamily family, std::stop_token stop,
                     const CheckEffects& fx, int* autocheckSeconds = nullptr);

// The whole runs of the two workers.
void RunCheckOnce(mail::Pop3Session& pop, std::stop_token stop, const CheckEffects& fx);
void RunAutocheck(mail::Pop3Session& pop, std::stop_token stop, const CheckEffects& fx);

// The pause between two automatic checks, kept inside 15 to 100000 seconds.
int AutocheckPauseSeconds(int autocheckSeconds);

}  // namespace mailcheck
