// SPDX-License-Identifier: MIT
#pragma once
// The mail hail monitor: while it runs it checks a POP3 mailbox at a fixed
// interval, takes every hail out of it (the hail goes into the HailTable and
// the hail log first, then it is deleted on the server), shows the hails of a
// check in the prompt, and tells the user when hails of the old kind wait on
// the server. What it does to the outside world goes through MonitorEffects,
// so the whole run is the same in the program and in tests.
//
// MailHailMonitor is the owned worker. Its stop (RequestStop, or the owner's
// destructor) posts MonitorWake and cancels the mail connection, so the
// monitor ends at once whether it waits between checks or for the server.

#include <atomic>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

#include "chat/hail/hail_log.h"
#include "shared/event.h"
#include "shared/mail/pop3_session.h"
#include "shared/worker.h"

namespace chat {

// The settings a check reads, loaded again at every check.
struct MonitorSettings {
    std::string popServer;  // "host" or "host:port" (110 by default, TLS from the first byte on 995)
    std::string popAddress;
    std::string popPassword;
    bool ignoreQuilletHails = false;
};

// Texts and tones of the monitor. The user sees these: keep them as they are.
inline constexpr std::string_view ImproperAddressTitle = "Attention!";
inline constexpr std::string_view ImproperAddressText = "Improper or NO setting for e-mail address.";
inline constexpr std::string_view ServerErrorTitle = "Server error!";
inline constexpr std::string_view UserNameErrorTitle = "User name error!";
inline constexpr std::string_view UnknownErrorText = "Unknown error 1";
inline constexpr std::string_view DeleteFailedTitle = "Attention!";
inline constexpr std::string_view DeleteFailedText = "Could not delete message on the server.";
inline constexpr std::string_view LegacyHailsText = "Quillet HAIL message(s) detected on your mail server!";
inline constexpr int MonitorEndHz = 1250, MonitorEndMs = 50;
inline constexpr int PasswordRefusedHz = 2400, PasswordRefusedMs = 50;
inline constexpr int PasswordTitleMs = 3000;
inline constexpr int DeleteRetryMs = 500;
inline constexpr int LegacyHz = 2500, LegacyMs = 50;
// The colour of the Monitor button's text while the monitor runs, and after.
inline constexpr int MonitorOnColor = 2;    // red
inline constexpr int MonitorOffColor = -1;  // black
// Lines of the body fetched with the head ("TOP n 3").
inline constexpr int HailTopLines = 3;
// How long one reply may take before the check ends.
inline constexpr int MonitorReplyTimeoutMs = 30000;

struct MonitorEffects {
    std::function<MonitorSettings()> loadSettings;
    std::function<void(int colorIndex)> setButtonColor;
    std::function<void()> refreshStatus;
    // The monitor has ended: button text black, enabled, "Monitor OFF".
    std::function<void()> showEnded;
    std::function<void(int frequencyHz, int ms)> beep;
    std::function<void(std::string_view title, std::string_view text)> showBox;  // returns when dismissed
    std::function<void(std::string_view text)> setTitle;
    std::function<void()> restoreTitle;
    // Starts NotifyLegacyHails and returns at once.
    std::function<void()> notifyLegacyHails;
    // Runs the hail prompt with the first `count` hails and returns when the user closed it.
    std::function<void(const HailTable& hails, int count)> runPrompt;
    // AppendHailLog for slots 0..last.
    std::function<void(const HailTable& hails, int last)> appendLog;
};

// How one check ended: go on with the next after the wait; end the monitor
// (EndedBeeped: its tone came already, before a box); or it was stopped.
enum class CheckEnd { Next, Ended, EndedBeeped, Stopped };

// The parts of the monitor that outlive one check. The monitor's own waits
// (the refused password's title, the retry of a deletion) wait on wake, so
// they end as soon as the monitor is stopped.
struct MonitorRun {
    mail::Pop3Session& pop;
    Event& wake;                    // MonitorWake: posted to end the wait between checks
    std::atomic<int>& monitorStop;  // MonitorStop
    std::stop_token stop;
    HailTable& table;  // HailTable
};

CheckEnd CheckForHails(MonitorRun& run, const MonitorEffects& fx);

// The wait between checks for the stored interval: at least 1 s, and no
// more than fits in milliseconds (a damaged settings block cannot overflow it).
int MonitorIntervalMs(int seconds);

// The monitor from its start to its end: the checks with the given wait
// between them, then the ending (MonitorStop 1, the button back, one tone).
void MonitorMailHails(MonitorRun& run, int intervalMs, const MonitorEffects& fx);

// Three short flashes of LegacyHailsText in the status line with a tone
// each, then the text for 3.5 s, then the normal status line.
struct LegacyNoticeEffects {
    std::function<void(int frequencyHz, int ms)> beep;
    std::function<void(std::string_view text)> putStatus;
    std::function<void()> restoreStatus;
    std::function<void(int ms)> sleep;
};
void NotifyLegacyHails(const LegacyNoticeEffects& fx);

// The owned worker: a thread running MonitorMailHails with its own POP3
// session and MonitorWake.
class MailHailMonitor {
public:
    MailHailMonitor(int intervalMs, std::atomic<int>& monitorStop, MonitorEffects effects,
                    int replyTimeoutMs = MonitorReplyTimeoutMs);
    MailHailMonitor(const MailHailMonitor&) = delete;
    MailHailMonitor& operator=(const MailHailMonitor&) = delete;
    // The destructor stops and joins.

    // Asks the monitor to end: MonitorWake is posted and a server exchange
    // is cancelled at once.
    void RequestStop() { worker_.RequestStop(); }
    bool Finished() const { return worker_.Finished(); }
    void StopAndJoin(const Worker::Wait& wait) { worker_.StopAndJoin(wait); }

private:
    mail::Pop3Session pop_;
    Event wake_;
    HailTable table_{};
    Worker worker_;  // declared last: everything above outlives it
};

}  // namespace chat
