// SPDX-License-Identifier: MIT
#include "chat/mail_hail/mail_hail_monitor.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <limits>

#include "chat/hail/hail_answer.h"
#include "chat/hail/hail_parse.h"
#include "shared/mail/mail_text.h"

namespace chat {
namespace {

using mail::MailError;
using mail::MailStatus;

bool StopAsked(const MonitorRun& run) { return run.stop.stop_requested(); }

void Wait(MonitorRun& run, int ms) { run.clock.Pause(std::chrono::milliseconds(ms), run.stop); }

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

// QUIT, which makes the deletions final, and the end of the connection. After
// a failure the answer is waited for only briefly.
enum class After { Success, Failure };
void Quit(MonitorRun& run, After after) {
    if (run.pop.Link().IsOpen()) run.pop.Quit(after == After::Failure ? QuitAfterFailureWaitMs : -1);
    run.pop.Close();
}

// A command that broke the exchange (no answer, a closed connection), as
// against one the server refused.
bool Broken(const MailStatus& status) { return !status && status.error != MailError::Refused; }

// DELE, once more after a pause when refused. False when the exchange broke.
bool DeleteMessage(MonitorRun& run, long long number, const MonitorEffects& fx) {
    MailStatus deleted = run.pop.Dele(number);
    if (deleted || StopAsked(run)) return !Broken(deleted);
    if (Broken(deleted)) return false;
    Wait(run, DeleteRetryMs);
    if (StopAsked(run)) return false;
    deleted = run.pop.Dele(number);
    if (deleted) return true;
    if (StopAsked(run)) return false;
    if (fx.showBox) fx.showBox(DeleteFailedTitle, DeleteFailedText);
    return !Broken(deleted);
}

// What a message of a check turned out to be.
struct Taken {
    int last = -1;        // the last hail's slot, or -1
    bool broken = false;  // the exchange broke off before the end
    bool legacySeen = false;
    std::array<HailIdentity, HailTableSlots> identities{};
};

// TOP for each message; each hail into the next slot of the table and, once
// it is there, deleted on the server. A hail already logged is deleted again
// and forgotten.
Taken TakeHails(MonitorRun& run, long long count, const MonitorEffects& fx) {
    ClearHailTable(run.table);
    Taken taken;
    for (long long n = 1; n <= count && !StopAsked(run); ++n) {
        // A full table leaves the remaining messages, hails or not, for the next check.
        if (taken.last + 1 >= HailTableSlots) break;
        // The whole reply is read, however long: a text over the limit is no
        // hail, and the next reply starts where this one ended.
        mail::MultilineReply fetched;
        const MailStatus top = run.pop.Top(n, HailTopLines, fetched, HailTextLimit);
        if (!top) {
            if (top.error == MailError::Refused) continue;
            taken.broken = true;
            break;
        }
        if (fetched.cut) {
            taken.legacySeen = taken.legacySeen || ReadHail(fetched.text).legacySeen;
            continue;
        }
        const int slot = ParseHail(fetched.text, run.table, taken.last + 1, taken.legacySeen);
        if (slot < 0) continue;
        HailIdentity identity;
        identity.messageId = FetchedMessageId(fetched.text);
        // A server without UIDL (or with a reply that names no id) leaves the Message-ID to tell.
        if (const MailStatus uidl = run.pop.Uidl(n, identity.uid);
            Broken(uidl) && uidl.error != MailError::MalformedReply) {
            run.table[static_cast<std::size_t>(slot)] = HailEntry{};
            taken.broken = true;
            break;
        }
        if (fx.alreadyLogged && fx.alreadyLogged(identity)) {
            // Taken at an earlier check whose QUIT never came: only its deletion is due.
            run.table[static_cast<std::size_t>(slot)] = HailEntry{};
            if (!DeleteMessage(run, n, fx)) {
                taken.broken = true;
                break;
            }
            continue;
        }
        taken.identities[static_cast<std::size_t>(slot)] = std::move(identity);
        taken.last = slot;
        if (!DeleteMessage(run, n, fx)) {
            taken.broken = true;
            break;
        }
    }
    return taken;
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
        Quit(run, After::Failure);
        return CheckEnd::Ended;
    }

    run.pop.SetAllowPlainTextPassword(settings.allowPlainTextPassword);
    mail::LoginStep reached = mail::LoginStep::Policy;
    if (const MailStatus login =
            run.pop.Login(settings.popAddress.substr(0, at), settings.popPassword, &reached);
        !login) {
        if (StopAsked(run) || login.error == MailError::Cancelled) return CheckEnd::Stopped;
        if (login.error == MailError::PlainTextPasswordRefused) {
            if (fx.showStatusText) fx.showStatusText(PlainTextRefusedStatus);
            if (fx.beep) fx.beep(PasswordRefusedHz, PasswordRefusedMs);
            Quit(run, After::Failure);
            return CheckEnd::Next;
        }
        if (reached == mail::LoginStep::User) {
            ServerBox(fx, UserNameErrorTitle,
                      login.error == MailError::UserRefused ? login.reply : std::string());
            Quit(run, After::Failure);
            return CheckEnd::Ended;
        }
        // The refusal as the session gives it: the status word and a reason
        // of its own, never the server's text, which may echo the password.
        if (login.error == MailError::PasswordRefused && login.reply.find("password") != std::string::npos) {
            if (fx.setTitle) fx.setTitle(login.reply);
            if (fx.beep) fx.beep(PasswordRefusedHz, PasswordRefusedMs);
            Wait(run, PasswordTitleMs);
            if (fx.restoreTitle) fx.restoreTitle();
        }
        Quit(run, After::Failure);
        return StopAsked(run) ? CheckEnd::Stopped : CheckEnd::Next;
    }

    mail::MaildropSize size;
    if (const MailStatus stat = run.pop.Stat(size); !stat || size.messages <= 0) {
        Quit(run, stat ? After::Success : After::Failure);
        return StopAsked(run) ? CheckEnd::Stopped : CheckEnd::Next;
    }

    Taken taken = TakeHails(run, size.messages, fx);
    // Stopped in the middle: nothing was deleted yet (that happens at QUIT),
    // so every hail of this check waits on the server for the next run.
    if (StopAsked(run)) return CheckEnd::Stopped;
    if (!settings.ignoreQuilletHails && taken.legacySeen && fx.notifyLegacyHails) fx.notifyLegacyHails();
    const After after = taken.broken ? After::Failure : After::Success;
    if (taken.last >= 0) {
        ReverseHails(run.table, taken.last);
        std::reverse(taken.identities.begin(), taken.identities.begin() + taken.last + 1);
        // In the log before QUIT makes the deletions final: a hail whose
        // deletion did not become final is known at the next check.
        if (fx.appendLog)
            fx.appendLog(run.table, taken.last,
                         std::span<const HailIdentity>(taken.identities.data(),
                                                       static_cast<std::size_t>(taken.last + 1)));
        Quit(run, after);
        if (fx.runPrompt) fx.runPrompt(run.table, taken.last + 1);
        return StopAsked(run) ? CheckEnd::Stopped : CheckEnd::Next;
    }
    Quit(run, after);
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
        run.clock.Pause(std::chrono::milliseconds(intervalMs), run.stop);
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
    : pop_(connection_, MonitorOptions(replyTimeoutMs)),
      worker_([this, intervalMs, &monitorStop, effects = std::move(effects)](std::stop_token stop) {
          std::stop_callback cancel(stop, [this] { pop_.Cancel(); });
          MonitorRun run{pop_, TheSystemClock(), monitorStop, stop, table_};
          MonitorMailHails(run, intervalMs, effects);
      }) {}

}  // namespace chat
