// SPDX-License-Identifier: MIT
#include "chat/mail_hail/mail_hail_sender.h"

#include <algorithm>
#include <cerrno>
#include <optional>

#include "platform/net/address.h"

namespace chat {

namespace {

HailOutcome Failed(HailEnd end, int errorNumber, std::string reply = {}) {
    return {end, std::move(reply), errorNumber, false};
}

// A failed connect as the failure table names it; none when it was cancelled.
std::optional<HailOutcome> ConnectFailure(const mail::MailStatus& status) {
    switch (status.error) {
        case mail::MailError::HostNotFound:
        case mail::MailError::BadServerName:
            return Failed(HailEnd::HostNotResolved, status.systemError);
        case mail::MailError::NetworkFailed:
            return Failed(HailEnd::SocketFailed, status.systemError);
        case mail::MailError::TimedOut:
            return Failed(HailEnd::ConnectFailed, ETIMEDOUT);
        case mail::MailError::Cancelled:
            return std::nullopt;
        case mail::MailError::TlsFailed:
        case mail::MailError::CertificateRejected:
            return Failed(HailEnd::TlsFailed, 0, status.text);
        default:
            return Failed(HailEnd::ConnectFailed, status.systemError);
    }
}

}  // namespace

HailOutcome SendBySmtp(mail::SmtpSession& session, const MailHailSettings& settings,
                       const HailRequest& request, const MailHailEffects& effects) {
    if (auto bad = CheckHailAddresses(settings.smtpAddress, request.address)) return Failed(*bad, 0);
    const auto server = mail::ParseServerAddress(settings.smtpServer, mail::SmtpDefaultPort);
    if (!server) return Failed(HailEnd::HostNotResolved, 0);
    // The name is looked up before the title says the hail connects.
    errno = 0;
    if (!net::ResolveHost(server->host)) return Failed(HailEnd::HostNotResolved, errno);

    if (effects.setTitle) effects.setTitle(ConnectingTitle);
    // Connected, and TLS from the first byte on port 465.
    if (const mail::MailStatus connected = session.ConnectOnly(settings.smtpServer); !connected) {
        if (auto failure = ConnectFailure(connected)) return *failure;
        return Failed(HailEnd::ConnectFailed, 0);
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
    dialogueEffects.composeText = [&effects] {
        const std::string address = effects.localAddress ? effects.localAddress() : std::string();
        return effects.composeText ? effects.composeText(address) : std::string();
    };
    HailOutcome outcome = RunSmtpHail(session, plan, dialogueEffects);
    session.Close();
    return outcome;
}

void ApplyHailReport(const HailReport& report, const MailHailEffects& effects) {
    bool enabled = false;
    const auto enable = [&] {
        if (enabled) return;
        enabled = true;
        if (effects.enableHailButton) effects.enableHailButton(true);
    };
    if (report.enableHailButtonAtOnce) enable();
    if (report.box) {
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
                  const MailHailEffects& effects, mail::SmtpSession& session, std::stop_token stop) {
    if (effects.enableHailButton) effects.enableHailButton(false);
    if (effects.setTitle) effects.setTitle(InitiatingHailTitle);

    HailOutcome outcome;
    if (settings.useSystemSendmail) {
        SendmailEffects way;
        way.setTitle = effects.setTitle;
        way.waitForListening = [&] {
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
        outcome = SendBySmtp(session, settings, request, effects);
    }
    if (stop.stop_requested()) return;
    ApplyHailReport(HailReportFor(outcome, settings.hailListenLevel), effects);
}

MailHailSender::MailHailSender(HailRequest request, MailHailSettings settings, MailHailEffects effects)
    : worker_([this, request = std::move(request), settings = std::move(settings),
               effects = std::move(effects)](std::stop_token stop) {
          std::stop_callback cancel(stop, [this] { session_.Cancel(); });
          SendMailHail(request, settings, effects, session_, stop);
      }) {}

}  // namespace chat
