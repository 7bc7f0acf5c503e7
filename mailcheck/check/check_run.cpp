// SPDX-License-Identifier: MIT
#include "mailcheck/check/check_run.h"

#include <algorithm>

#include "mailcheck/check/mailbox.h"
#include "mailcheck/state/checker_flags.h"

namespace mailcheck {
namespace {

// Enough for any real mailbox; a server announcing more is not believed.
constexpr long long MaxScannedMessages = 1000000;

// Failed also covers a stop during a reconnect; RunOneCheck asks the stop token which of the two
// it was.
enum class ScanEnd { Done, Failed };

// A failure of the scan: the session ends, and after the pause its text shows.
ScanEnd ScanFailed(mail::Pop3Session& pop, WorkerFamily family, const MailboxResult& failed,
                   std::stop_token stop, const CheckEffects& fx) {
    // Closed before the pause, so the server does not hold the session for those two seconds.
    EndSession(pop);
    if (!PauseFor(*fx.clock, stop, FailurePauseMs)) return ScanEnd::Failed;
    fx.showStatus(CheckFailureText(family, failed.failure, failed.reply, failed.detail));
    return ScanEnd::Failed;
}

// Fetches the headers of messages 1 to count and sets HailFound at the first hail. Later headers
// are still fetched but no longer examined.
ScanEnd ScanForHails(mail::Pop3Session& pop, const CheckerSettings& s, const std::string& statReply,
                     WorkerFamily family, std::stop_token stop, const CheckEffects& fx) {
    const long long count = MessageCountFromStat(statReply, MaxScannedMessages);
    std::string headers;
    headers.reserve(HeaderBufferSize);
    // A stop leaves the loop and returns Done like a full scan, so the caller has to test the
    // token again.
    for (long long i = 1; i <= count && !stop.stop_requested(); ++i) {
        switch (FetchHeaders(pop, i, headers)) {
            case HeaderFetch::Ok:
                if (HailFound == 0 && IsHailMessage(headers)) HailFound = 1;
                break;
            case HeaderFetch::Refused:
                break;  // gone since STAT: the next one
            case HeaderFetch::TooLong: {
                // Too large to be a hail. It cost the connection: the rest
                // are scanned over a new one, so the count, the other mails
                // and a hail behind it are still seen.
                if (i == count) break;
                // The new session's STAT reply is not used: the loop keeps its first count and
                // goes on with the next number. With 5 messages and number 3 too long, the scan
                // reconnects and continues at 4; with number 5 too long there is nothing left to
                // reconnect for.
                const MailboxResult again = OpenMailbox(pop, s);
                // Tested before the result, since a cancelled socket also makes OpenMailbox fail
                // and must not show as a server error.
                if (stop.stop_requested()) return ScanEnd::Failed;
                if (!again.ok) return ScanFailed(pop, family, again, stop, fx);
                break;
            }
            case HeaderFetch::NoReply: {
                MailboxResult noReply;
                noReply.failure = CheckFailure::NoTopReply;
                return ScanFailed(pop, family, noReply, stop, fx);
            }
        }
    }
    return ScanEnd::Done;
}

// The tune is also the answer when the chat program should start but is already running, so a hail
// is signalled either way.
void ActOnHail(const CheckerSettings& s, const CheckEffects& fx) {
    if (s.HailAction == StartChatProgram && !fx.chatProgramRunning()) {
        fx.startChatProgram(s);
        return;
    }
    fx.playTune(HailTune);
}

}  // namespace

bool PauseFor(Clock& clock, std::stop_token stop, int ms) {
    return clock.Pause(std::chrono::milliseconds(ms), stop);
}

// For example 5 becomes 15 and 200000 becomes 100000. The upper bound also keeps RunAutocheck's
// product in range: 100000 * 1000 milliseconds fits an int.
int AutocheckPauseSeconds(int autocheckSeconds) {
    return std::clamp(autocheckSeconds, MinAutocheckSeconds, MaxAutocheckSeconds);
}

CheckEnd RunOneCheck(mail::Pop3Session& pop, WorkerFamily family, std::stop_token stop,
                     const CheckEffects& fx, int* autocheckSeconds) {
    HailFound = 0;  // every check starts without one, whether it scans or not
    // Loaded anew for each check, so the loop picks up changed settings at its next round.
    const CheckerSettings s = fx.loadSettings();
    if (autocheckSeconds != nullptr) *autocheckSeconds = s.AutocheckSeconds;
    if (!s.Complete()) {
        fx.showStatus(std::string(IncorrectSettingsText));
        return CheckEnd::Incomplete;
    }
    fx.showTitle(s.MailServer);
    // Polled every 500 ms. ChecksPaused holds both workers back; a requested preview holds back
    // only the loop.
    while (ChecksPaused != 0 || (family == WorkerFamily::Autocheck && PreviewRequested != 0)) {
        if (!PauseFor(*fx.clock, stop, PausePollMs)) return CheckEnd::Stopped;
    }
    fx.showStatus(std::string(CheckingText));

    const MailboxResult box = OpenMailbox(pop, s);
    // The stop goes first: it cancels the socket, and the failure that follows is not one to show.
    if (stop.stop_requested()) return CheckEnd::Stopped;
    if (!box.ok) {
        EndSession(pop);
        if (!PauseFor(*fx.clock, stop, FailurePauseMs)) return CheckEnd::Stopped;
        fx.showStatus(CheckFailureText(family, box.failure, box.reply, box.detail));
        return CheckEnd::Done;
    }

    const std::string status = StatusFromStat(box.statReply);
    // A status with this prefix skips the scan and the hail action, so HailFound stays 0 for
    // NotifyUser.
    if (!status.starts_with("CL : NO")) {
        if (s.HailDetection != 0) {
            // Where the scan really failed, its text is already on show, and returning here keeps
            // the mail status from replacing it.
            if (ScanForHails(pop, s, box.statReply, family, stop, fx) == ScanEnd::Failed)
                return stop.stop_requested() ? CheckEnd::Stopped : CheckEnd::Done;
            if (stop.stop_requested()) return CheckEnd::Stopped;
        }
        if (HailFound != 0) ActOnHail(s, fx);
    }
    if (family == WorkerFamily::CheckOnce) EndSession(pop);  // the server is free before the user is told
    fx.showStatus(status);

    // This setting notifies whatever the status says, but starts neither the mail program nor the
    // preview.
    if (s.NotifyWhen == EveryCheck) {
        fx.notifyUser(s, status, stop);
    } else if (StatusSaysMail(status)) {
        if (s.StartProgramOnNotify != 0) fx.startMailProgram();
        fx.notifyUser(s, status, stop);
        // runPreview may be left unset, and calling an empty std::function throws. The loop's
        // session is still open here and is ended first, because a POP3 server may lock the
        // mailbox for one session at a time.
        if (s.StartPreviewOnNotify != 0 && fx.runPreview && !stop.stop_requested()) {
            EndSession(pop);
            fx.runPreview(stop);
        }
    }
    // For CheckOnce the session has already ended; the link is then closed, so no second QUIT is
    // sent.
    EndSession(pop);
    return stop.stop_requested() ? CheckEnd::Stopped : CheckEnd::Done;
}

void RunCheckOnce(mail::Pop3Session& pop, std::stop_token stop, const CheckEffects& fx) {
    // Read before the checking colour replaces it, to be put back at the end.
    const int kept = fx.statusColor();
    fx.setStatusColor(CheckingColor);
    fx.enableStatus();
    // A stopped run leaves the colour alone; a finished check and one with incomplete settings
    // both restore it.
    if (RunOneCheck(pop, WorkerFamily::CheckOnce, stop, fx) == CheckEnd::Stopped) return;
    if (kept == NotCheckingColor && !PauseFor(*fx.clock, stop, RedRestoreDelayMs)) return;
    fx.setStatusColor(kept);
}

void RunAutocheck(mail::Pop3Session& pop, std::stop_token stop, const CheckEffects& fx) {
    // Cleared at the start, or a 1 left by an earlier loop would end this one after its first
    // check.
    StopAutocheck = 0;
    fx.enableStatus();
    for (;;) {
        int seconds = MinAutocheckSeconds;
        const CheckEnd end = RunOneCheck(pop, WorkerFamily::Autocheck, stop, fx, &seconds);
        if (end == CheckEnd::Stopped) return;
        if (end == CheckEnd::Incomplete) {
            // Waiting would not complete the settings, so the loop ends and the flag records that
            // it did.
            StopAutocheck = 1;
            return;
        }
        if (!PauseFor(*fx.clock, stop, AutocheckPauseSeconds(seconds) * 1000)) return;
        // The flag is read only after the pause, so setting it takes effect when the interval is
        // over; a stop request cuts the pause short.
        if (StopAutocheck != 0) return;
    }
}

}  // namespace mailcheck
