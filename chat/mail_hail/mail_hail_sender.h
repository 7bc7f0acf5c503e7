// SPDX-License-Identifier: MIT
#pragma once
// The mail hail sender: one hail to the address of one hailing-list record,
// either over SMTP (through the shared mail transport) or through the
// system's sendmail. The sender reports its progress in the title bar and
// its end through HailReportFor: a box, a notice, the Hail button. What it
// does to the outside world goes through MailHailEffects, so the whole run
// is the same in the program and in tests.
//
// MailHailSender is the owned worker: a thread that owns its mail
// connection. A stop request cancels the connection (a blocked connect or
// read returns at once) and the sender then ends without reporting.

#include <atomic>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "chat/hail/hail_failures.h"
#include "chat/hail/hail_request.h"
#include "chat/mail_hail/sendmail_hail.h"
#include "chat/mail_hail/smtp_hail.h"
#include "shared/mail/mail_connection.h"
#include "shared/mail/smtp_session.h"
#include "shared/worker.h"

namespace chat {

// The settings one hail reads, taken once at its start.
struct MailHailSettings {
    std::string smtpServer;  // "host" or "host:port"
    std::string smtpAddress;
    std::string smtpPassword;
    bool useSystemSendmail = false;
    int hailListenLevel = 2;
};

struct MailHailEffects {
    std::function<void(std::string_view title)> setTitle;
    std::function<void()> restoreTitle;  // the normal title back in the title bar
    std::function<void(bool enabled)> enableHailButton;
    std::function<void(const HailBox& box)> showBox;   // returns when the box is dismissed
    std::function<void(NoticeCode code)> startNotice;  // returns at once; the notice restores the title
    std::function<void()> focusLocalEntry;
    // The sendmail way waits for listening to come on: true once it is.
    std::function<bool()> listening;
    std::function<void(int ms)> sleep;
    // The local address now (dotted, may be empty).
    std::function<std::string()> localAddress;
    // The hail text with the given sender address, as handed to the mail system.
    std::function<std::string(const std::string& senderAddress)> composeText;
    std::function<SendmailRun(const std::string& program, const std::vector<std::string>& args,
                              const std::string& input)>
        runSendmail;
};

// The SMTP way: the server setting read ("host" or "host:port", 25 by
// default, the one rule of the mail transport: no IPv6 literals, since the
// transport speaks IPv4), the host resolved, "Connecting with mail server.",
// connected (TLS from the first byte on port 465), then the dialogue of
// RunSmtpHail.
HailOutcome SendBySmtp(mail::SmtpSession& session, const MailHailSettings& settings,
                       const HailRequest& request, const MailHailEffects& effects);

// Shows what the report says in the order the user sees it: the Hail button
// back for failures, the box, the notice, the button at the end, the title
// (unless a notice puts it back when it ends), the focus.
void ApplyHailReport(const HailReport& report, const MailHailEffects& effects);

// One hail from its start ("Initiating Hail message.", the Hail button
// disabled) to its end. Nothing is reported once stop is requested.
void SendMailHail(const HailRequest& request, const MailHailSettings& settings,
                  const MailHailEffects& effects, mail::SmtpSession& session, std::stop_token stop);

class MailHailSender {
public:
    MailHailSender(HailRequest request, MailHailSettings settings, MailHailEffects effects);
    MailHailSender(const MailHailSender&) = delete;
    MailHailSender& operator=(const MailHailSender&) = delete;
    // The destructor requests the stop and joins.

    void RequestStop() { worker_.RequestStop(); }
    bool Finished() const { return worker_.Finished(); }
    void StopAndJoin(const Worker::Wait& wait) { worker_.StopAndJoin(wait); }

private:
    mail::MailConnection connection_;  // declared first: they outlive the thread
    mail::SmtpSession session_{connection_};
    Worker worker_;
};

}  // namespace chat
