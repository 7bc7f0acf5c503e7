// SPDX-License-Identifier: MIT
#pragma once
// The mail hail monitor: while it runs it checks a POP3 mailbox at a fixed
// interval, takes every hail out of it (the hail goes into the HailTable and
// the hail log first, then it is deleted on the server), shows the hails of a
// check in the prompt, and tells the user when hails of the old kind wait on
// the server. What it does to the outside world goes through MonitorEffects,
// so the whole run is the same in the program and in tests.
//
// A hail is logged before QUIT makes its deletion final. When a check breaks
// off before QUIT (the server falls silent), QUIT waits only briefly, and the
// hail that stayed on the server is known at the next check by its identity
// (UIDL, else Message-ID): it is deleted again, but neither shown nor logged
// a second time.
//
// The password goes out only as the login's policy allows (encrypted, to a
// server on this machine, or where the user allowed plain text for the
// account); a refusal says so in the status line and the monitor goes on.
//
// MailHailMonitor is the owned worker. Its stop (RequestStop, or the owner's
// destructor) ends its pauses and cancels the mail connection, so the
// monitor ends at once whether it waits between checks or for the server.

#include <atomic>
#include <functional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

#include "chat/hail/hail_identity.h"
#include "chat/hail/hail_log.h"
#include "shared/clock.h"
#include "shared/mail/mail_connection.h"
#include "shared/mail/pop3_session.h"
#include "shared/worker.h"

namespace chat {

// The settings a check reads, loaded again at every check.
struct MonitorSettings {
    std::string popServer;  // "host" or "host:port" (110 by default, TLS from the first byte on 995)
    std::string popAddress;
    std::string popPassword;
    bool ignoreQuilletHails = false;
    bool allowPlainTextPassword = false;  // the account's "allow the password without encryption"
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
// In the status line when the login kept the password back.
inline constexpr std::string_view PlainTextRefusedStatus =
    "Password not sent: the mail server offers no encryption!";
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
// After a failure, the wait for the reply to QUIT: a server that did not
// answer before will hardly answer now, and the user waits for the prompt.
inline constexpr int QuitAfterFailureWaitMs = 2000;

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
    // Shows a text in the status line (until the status line is next refreshed).
    std::function<void(std::string_view text)> showStatusText;
    // Starts NotifyLegacyHails and returns at once.
    std::function<void()> notifyLegacyHails;
    // Runs the hail prompt with the first `count` hails and returns when the user closed it.
    std::function<void(const HailTable& hails, int count)> runPrompt;
    // AppendHailLog for slots 0..last, and the identities of those hails
    // (identities[i] belongs to slot i) kept beside the log.
    std::function<void(const HailTable& hails, int last, std::span<const HailIdentity> identities)> appendLog;
    // True when a hail with this identity is in the log already.
    std::function<bool(const HailIdentity& identity)> alreadyLogged;
};

// How one check ended: go on with the next after the wait; end the monitor
// (EndedBeeped: its tone came already, before a box); or it was stopped.
enum class CheckEnd { Next, Ended, EndedBeeped, Stopped };

// The parts of the monitor that outlive one check. Every wait of the monitor
// (between checks, the refused password's title, the retry of a deletion) is
// a pause on the clock, which a stop request ends at once.
struct MonitorRun {
    mail::Pop3Session& pop;
    Clock& clock;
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

// The owned worker: a thread running MonitorMailHails with its own mail
// connection and POP3 session on the system clock.
class MailHailMonitor {
public:
    MailHailMonitor(int intervalMs, std::atomic<int>& monitorStop, MonitorEffects effects,
                    int replyTimeoutMs = MonitorReplyTimeoutMs);
    MailHailMonitor(const MailHailMonitor&) = delete;
    MailHailMonitor& operator=(const MailHailMonitor&) = delete;
    // The destructor stops and joins.

    // Asks the monitor to end: its pause ends and a server exchange is
    // cancelled at once.
    void RequestStop() { worker_.RequestStop(); }
    bool Finished() const { return worker_.Finished(); }
    void StopAndJoin(const Worker::Wait& wait) { worker_.StopAndJoin(wait); }

private:
    mail::MailConnection connection_;
    mail::Pop3Session pop_;
    HailTable table_{};
    Worker worker_;  // declared last: everything above outlives it
};

}  // namespace chat
