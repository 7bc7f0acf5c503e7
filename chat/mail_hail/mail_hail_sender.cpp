// SPDX-License-Identifier: MIT
#include "chat/mail_hail/mail_hail_sender.h"

#include <algorithm>
#include <cerrno>
#include <optional>

#include "platform/net/address.h"

namespace chat {

// Carries one hail from start to finish on a worker thread. SendMailHail takes either the sendmail
// way or the SMTP way, gets a HailOutcome from it, and ApplyHailReport turns the report made from
// that outcome into window effects. The SMTP way checks the addresses and the server setting,
// connects, and gives RunSmtpHail a MailConnectionLink, which turns the transport's lines and
// statuses into the replies the dialogue works with. One stop token governs the run: it cancels
// the connection and also suppresses the report at the end.
bool MailConnectionLink::Send(std::string_view bytes) { return connection_.SendRaw(bytes).ok(); }

// The lines "250-a" and "250 b" come back as "250-a\r\n250 b\r\n", the hyphen keeping the loop
// going and the blank ending it. When a read fails midway, the lines gathered so far stay in the
// text, and the status tells a closed connection from other failures.
SmtpReply MailConnectionLink::Receive() {
    SmtpReply reply;
    for (int lines = 0; lines < MaxReplyLines; ++lines) {
        std::string line;
        const mail::MailStatus status = connection_.ReadLine(line);
        if (!status) {
            reply.status =
                status.error == mail::MailError::ConnectionClosed ? ReplyStatus::Closed : ReplyStatus::Failed;
            return reply;
        }
        reply.text += line;
        reply.text += "\r\n";
        // A continuation line carries a hyphen behind its code; any other line ends the reply.
        if (line.size() < 4 || line[3] != '-') {
            reply.status = ReplyStatus::Ok;
            return reply;
        }
    }
    // A reply longer than any server sends: taken as it is, judged by its lines so far.
    reply.status = ReplyStatus::Ok;
    return reply;
}

SmtpReply MailConnectionLink::ReceiveBriefly() {
    const int fullWait = connection_.Timeout();
    // A negative time-out would win the std::min and undo the short wait, so it is replaced
    // outright. A connection time-out already shorter than the brief wait is kept.
    connection_.SetTimeout(fullWait < 0 ? briefWaitMs_ : std::min(fullWait, briefWaitMs_));
    SmtpReply reply = Receive();
    // Put back whatever the reply was, because later replies on this connection need the full wait
    // again.
    connection_.SetTimeout(fullWait);
    return reply;
}

std::string MailConnectionLink::StartTls() {
    const mail::MailStatus status = connection_.StartTls();
    // The empty string stands for success, and the dialogue takes any text as the reason of a
    // failed handshake.
    return status ? std::string() : status.text;
}

bool MailConnectionLink::Secure() const { return connection_.IsTls(); }

namespace {

HailOutcome Failed(HailEnd end, int errorNumber, std::string reply = {}) {
    return {end, std::move(reply), errorNumber, false};
}

// A failed connect as the failure table names it; none when it was cancelled.
std::optional<HailOutcome> ConnectFailure(const mail::MailStatus& status, int errorNumber) {
    switch (status.error) {
        case mail::MailError::HostNotFound:
        case mail::MailError::BadServerName:
            return Failed(HailEnd::HostNotResolved, errorNumber);
        case mail::MailError::NetworkFailed:
            return Failed(HailEnd::SocketFailed, errorNumber);
        case mail::MailError::TimedOut:
            // The number passed in is ignored here, so a time-out noticed by the transport is
            // reported as ETIMEDOUT whatever errno held.
            return Failed(HailEnd::ConnectFailed, ETIMEDOUT);
        case mail::MailError::Cancelled:
            return std::nullopt;
        default:
            return Failed(HailEnd::ConnectFailed, errorNumber);
    }
}

}  // namespace

HailOutcome SendBySmtp(mail::MailConnection& connection, const MailHailSettings& settings,
                       const HailRequest& request, const MailHailEffects& effects) {
    // Addresses and server setting are checked before anything touches the network, and their
    // failures carry the number 0 because no system call was involved.
    if (auto bad = CheckHailAddresses(settings.smtpAddress, request.address)) return Failed(*bad, 0);
    const auto server = ReadServerSetting(settings.smtpServer, SmtpPort);
    if (!server) return Failed(HailEnd::HostNotResolved, 0);
    // Cleared so that a number left by some earlier call is not reported as the reason of this
    // failure. The same is done before the connect.
    errno = 0;
    if (!net::ResolveHost(server->host)) return Failed(HailEnd::HostNotResolved, errno);

    if (effects.setTitle) effects.setTitle(ConnectingTitle);
    errno = 0;
    const mail::MailStatus connected = connection.Connect({server->host, server->port});
    // The transport keeps the system's error number of a failed connect in errno.
    const int connectError = errno;
    if (!connected) {
        if (auto failure = ConnectFailure(connected, connectError)) return *failure;
        // Reached when the connect was cancelled. SendMailHail drops this outcome if the stop was
        // requested, so the user does not see it.
        return Failed(HailEnd::ConnectFailed, 0);
    }
    // On such a port the server greets only inside TLS, so the handshake must come before the
    // dialogue waits for the greeting.
    if (mail::IsImplicitTlsPort(server->port)) {
        if (const mail::MailStatus tls = connection.StartTls(); !tls)
            return Failed(HailEnd::TlsFailed, 0, tls.text);
    }

    SmtpHailPlan plan;
    plan.way = ChooseSmtpWay(server->port, !settings.smtpPassword.empty());
    plan.serverName = server->host;
    plan.ehloName = EhloNameFor(effects.localAddress ? effects.localAddress() : std::string());
    plan.sender = settings.smtpAddress;
    plan.recipient = request.address;
    plan.password = settings.smtpPassword;

    SmtpHailEffects dialogueEffects;
    dialogueEffects.setTitle = effects.setTitle;
    // The address is looked up again when the dialogue asks for the text, so the hail carries the
    // address of that moment and not the one used for the EHLO name. The captured reference holds
    // because the dialogue ends before this function returns.
    dialogueEffects.composeText = [&effects] {
        const std::string address = effects.localAddress ? effects.localAddress() : std::string();
        return effects.composeText ? effects.composeText(address) : std::string();
    };
    MailConnectionLink link(connection);
    HailOutcome outcome = RunSmtpHail(link, plan, dialogueEffects);
    connection.Close();
    return outcome;
}

void ApplyHailReport(const HailReport& report, const MailHailEffects& effects) {
    bool enabled = false;
    // Up to three places below ask for the button, and the flag lets only the first of them reach
    // the effect.
    const auto enable = [&] {
        if (enabled) return;
        enabled = true;
        if (effects.enableHailButton) effects.enableHailButton(true);
    };
    if (report.enableHailButtonAtOnce) enable();
    if (report.box) {
        // showBox returns only when the box is dismissed, so the button comes back before it and
        // is usable while the box is up. With a notice the button waits until the notice has been
        // started.
        if (report.enableHailButton && !report.notice) enable();
        if (effects.showBox) effects.showBox(*report.box);
    }
    if (report.notice && effects.startNotice) effects.startNotice(*report.notice);
    if (report.enableHailButton) enable();
    // A notice shows its texts for a while and then puts the normal title back itself.
    if (!report.notice && effects.restoreTitle) effects.restoreTitle();
    if (report.focusLocalEntry && effects.focusLocalEntry) effects.focusLocalEntry();
}

void SendMailHail(const HailRequest& request, const MailHailSettings& settings,
                  const MailHailEffects& effects, mail::MailConnection& connection, std::stop_token stop) {
    if (effects.enableHailButton) effects.enableHailButton(false);
    if (effects.setTitle) effects.setTitle(InitiatingHailTitle);

    HailOutcome outcome;
    if (settings.useSystemSendmail) {
        SendmailEffects way;
        way.setTitle = effects.setTitle;
        way.waitForListening = [&] {
            // At most 100 pauses of 100 ms, about 10 seconds, after which the hail goes on even if
            // listening is still off. The stop is looked at between pauses, so it ends the wait
            // within about one pause.
            for (int i = 0; i < ListeningWaitSteps && !stop.stop_requested(); ++i) {
                if (effects.listening && effects.listening()) return;
                if (effects.sleep) effects.sleep(ListeningWaitStepMs);
            }
        };
        way.composeText = [&effects] {
            const std::string address = effects.localAddress ? effects.localAddress() : std::string();
            return effects.composeText ? effects.composeText(address) : std::string();
        };
        way.run = effects.runSendmail;
        outcome = RunSendmailHail(settings.smtpAddress, request.address, way);
    } else {
        outcome = SendBySmtp(connection, settings, request, effects);
    }
    // Tested after the whole run, so a stopped hail also leaves the title and the disabled button
    // as they are.
    if (stop.stop_requested()) return;
    ApplyHailReport(HailReportFor(outcome, settings.hailListenLevel), effects);
}

// The request, settings and effects are moved into the thread's function, so the worker owns them
// and nothing of the caller's needs to live on. Only connection_ is reached through this.
MailHailSender::MailHailSender(HailRequest request, MailHailSettings settings, MailHailEffects effects)
    : worker_([this, request = std::move(request), settings = std::move(settings),
               effects = std::move(effects)](std::stop_token stop) {
          // The callback runs on the thread that requests the stop, or right here if the stop came
          // before this line. It is unregistered when the function ends, so no Cancel comes after
          // that.
          std::stop_callback cancel(stop, [this] { connection_.Cancel(); });
          SendMailHail(request, settings, effects, connection_, stop);
      }) {}

}  // namespace chat
