// SPDX-License-Identifier: MIT
#include "chat/mail_hail/mail_hail_monitor.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "chat/hail/hail_answer.h"
#include "chat/hail/hail_parse.h"
#include "shared/mail/mail_text.h"

namespace chat {
namespace {

using mail::MailError;
using mail::MailStatus;

bool StopAsked(const MonitorRun& run) { return run.stop.stop_requested() || run.wake.IsPosted(); }

void Wait(MonitorRun& run, int ms) { run.wake.WaitFor(std::chrono::milliseconds(ms)); }

// The failures of reaching the server at all end the monitor without a word.
bool Unreachable(MailError error) {
    return error == MailError::HostNotFound || error == MailError::BadServerName ||
           error == MailError::ConnectFailed || error == MailError::NetworkFailed;
}

// A box about the server's answer; what the server sent is shown without its
// control characters.
void ServerBox(const MonitorEffects& fx, std::string_view title, const std::string& reply) {
    if (fx.showBox) fx.showBox(title, reply.empty() ? std::string(UnknownErrorText) : Printable(reply));
}

void Quit(MonitorRun& run) {
    if (run.pop.Connection().IsOpen()) run.pop.Quit();
    run.pop.Close();
}

// DELE, once more after a pause when refused. False when the exchange broke.
bool DeleteMessage(MonitorRun& run, long long number, const MonitorEffects& fx) {
    MailStatus deleted = run.pop.Dele(number);
    if (deleted || StopAsked(run)) return deleted.ok() || deleted.error == MailError::Refused;
    Wait(run, DeleteRetryMs);
    if (StopAsked(run)) return false;
    deleted = run.pop.Dele(number);
    if (deleted) return true;
    if (StopAsked(run)) return false;
    if (fx.showBox) fx.showBox(DeleteFailedTitle, DeleteFailedText);
    return deleted.error == MailError::Refused;
}

// TOP for each message; each hail into the next slot of the table and, once
// it is there, deleted on the server. Returns the last hail's slot or -1.
int TakeHails(MonitorRun& run, long long count, bool& legacySeen, const MonitorEffects& fx) {
    ClearHailTable(run.table);
    legacySeen = false;
    int last = -1;
    for (long long n = 1; n <= count && !StopAsked(run); ++n) {
        // A full table leaves the remaining messages, hails or not, for the next check.
        if (last + 1 >= HailTableSlots) break;
        const MailStatus asked =
            run.pop.Command("TOP " + std::to_string(n) + " " + std::to_string(HailTopLines));
        if (!asked) {
            if (asked.error == MailError::Refused) continue;
            break;
        }
        // The whole reply is read, however long: a text over the limit is no
        // hail, and the next reply starts where this one ended.
        std::string text;
        bool cut = false;
        if (!run.pop.ReadBody(text, HailTextLimit, &cut)) break;
        if (cut) {
            legacySeen = legacySeen || ReadHail(text).legacySeen;
            continue;
        }
        const int slot = ParseHail(text, run.table, last + 1, legacySeen);
        if (slot < 0) continue;
        last = slot;
        if (!DeleteMessage(run, n, fx)) break;
    }
    return last;
}

}  // namespace

CheckEnd CheckForHails(MonitorRun& run, const MonitorEffects& fx) {
    const MonitorSettings settings = fx.loadSettings ? fx.loadSettings() : MonitorSettings{};
    if (settings.popServer.empty() || settings.popAddress.empty() || settings.popPassword.empty())
        return CheckEnd::Ended;
    const std::size_t at = settings.popAddress.find('@');
    if (at == std::string::npos) {
        if (fx.beep) fx.beep(MonitorEndHz, MonitorEndMs);
        if (fx.showBox) fx.showBox(ImproperAddressTitle, ImproperAddressText);
        return CheckEnd::EndedBeeped;
    }

    // The greeting, and STLS when the server offers it (TLS from the first
    // byte on 995).
    if (const MailStatus connected = run.pop.Connect(settings.popServer); !connected) {
        if (StopAsked(run) || connected.error == MailError::Cancelled) return CheckEnd::Stopped;
        if (Unreachable(connected.error) && run.pop.Greeting().empty()) return CheckEnd::Ended;
        const bool tlsFailure =
            connected.error == MailError::TlsFailed || connected.error == MailError::CertificateRejected;
        ServerBox(fx, ServerErrorTitle, tlsFailure ? connected.text : run.pop.Greeting());
        Quit(run);
        return CheckEnd::Ended;
    }

    const std::string user = settings.popAddress.substr(0, at);
    if (const MailStatus sent = run.pop.Command("USER " + user); !sent) {
        if (StopAsked(run)) return CheckEnd::Stopped;
        ServerBox(fx, UserNameErrorTitle, sent.error == MailError::Refused ? sent.reply : std::string());
        Quit(run);
        return CheckEnd::Ended;
    }
    std::string pass = "PASS " + settings.popPassword;
    const MailStatus loggedIn = run.pop.Command(pass);
    mail::Cleanse(pass);
    if (!loggedIn) {
        if (StopAsked(run)) return CheckEnd::Stopped;
        const std::string& reply = loggedIn.reply;
        if (loggedIn.error == MailError::Refused &&
            (reply.find("Password") != std::string::npos || reply.find("password") != std::string::npos)) {
            if (fx.setTitle) fx.setTitle(Printable(mail::WithoutSecret(reply, settings.popPassword)));
            if (fx.beep) fx.beep(PasswordRefusedHz, PasswordRefusedMs);
            Wait(run, PasswordTitleMs);
            if (fx.restoreTitle) fx.restoreTitle();
        }
        Quit(run);
        return StopAsked(run) ? CheckEnd::Stopped : CheckEnd::Next;
    }

    mail::MaildropSize size;
    if (const MailStatus stat = run.pop.Stat(size); !stat || size.messages <= 0) {
        Quit(run);
        return StopAsked(run) ? CheckEnd::Stopped : CheckEnd::Next;
    }

    bool legacySeen = false;
    const int last = TakeHails(run, size.messages, legacySeen, fx);
    // Stopped in the middle: nothing was deleted yet (that happens at QUIT),
    // so every hail of this check waits on the server for the next run.
    if (StopAsked(run)) return CheckEnd::Stopped;
    if (!settings.ignoreQuilletHails && legacySeen && fx.notifyLegacyHails) fx.notifyLegacyHails();
    if (last >= 0) {
        ReverseHails(run.table, last);
        // In the log before QUIT makes the deletions final.
        if (fx.appendLog) fx.appendLog(run.table, last);
        Quit(run);
        if (fx.runPrompt) fx.runPrompt(run.table, last + 1);
        return StopAsked(run) ? CheckEnd::Stopped : CheckEnd::Next;
    }
    Quit(run);
    return StopAsked(run) ? CheckEnd::Stopped : CheckEnd::Next;
}

int MonitorIntervalMs(int seconds) {
    return std::clamp(seconds, 1, std::numeric_limits<int>::max() / 1000) * 1000;
}

void MonitorMailHails(MonitorRun& run, int intervalMs, const MonitorEffects& fx) {
    run.monitorStop = 0;
    if (fx.setButtonColor) fx.setButtonColor(MonitorOnColor);
    if (fx.refreshStatus) fx.refreshStatus();
    bool beeped = false;
    while (!StopAsked(run) && run.monitorStop == 0) {
        const CheckEnd end = CheckForHails(run, fx);
        if (end != CheckEnd::Next) {
            beeped = end == CheckEnd::EndedBeeped;
            break;
        }
        run.wake.WaitFor(std::chrono::milliseconds(intervalMs));
    }
    run.pop.Close();
    run.monitorStop = 1;
    if (fx.setButtonColor) fx.setButtonColor(MonitorOffColor);
    if (fx.showEnded) fx.showEnded();
    if (!beeped && fx.beep) fx.beep(MonitorEndHz, MonitorEndMs);
    if (fx.refreshStatus) fx.refreshStatus();
}

void NotifyLegacyHails(const LegacyNoticeEffects& fx) {
    constexpr int FlashMs = 200;
    constexpr int ShowMs = 3500;
    for (int i = 0; i < 3; ++i) {
        if (fx.beep) fx.beep(LegacyHz, LegacyMs);
        if (fx.putStatus) fx.putStatus(LegacyHailsText);
        if (fx.sleep) fx.sleep(FlashMs);
        if (fx.putStatus) fx.putStatus("");
        if (fx.sleep) fx.sleep(FlashMs);
    }
    if (fx.putStatus) fx.putStatus(LegacyHailsText);
    if (fx.sleep) fx.sleep(ShowMs);
    if (fx.restoreStatus) fx.restoreStatus();
}

namespace {
mail::Pop3Options MonitorOptions(int replyTimeoutMs) {
    mail::Pop3Options options;
    options.tls = mail::TlsPolicy::IfOffered;
    options.timeoutMs = replyTimeoutMs;
    return options;
}
}  // namespace

MailHailMonitor::MailHailMonitor(int intervalMs, std::atomic<int>& monitorStop, MonitorEffects effects,
                                 int replyTimeoutMs)
    : pop_(MonitorOptions(replyTimeoutMs)),
      worker_([this, intervalMs, &monitorStop, effects = std::move(effects)](std::stop_token stop) {
          std::stop_callback wakeUp(stop, [this] {
              wake_.Post();
              pop_.Cancel();
          });
          MonitorRun run{pop_, wake_, monitorStop, stop, table_};
          MonitorMailHails(run, intervalMs, effects);
      }) {}

}  // namespace chat
