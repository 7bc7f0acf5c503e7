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

// The SMTP link of the hail dialogue over a connection of the mail transport:
// a reply is read line by line up to its last line (code and blank).
// A brief wait is the connection's time-out, cut to briefWaitMs for that one reply.
class MailConnectionLink : public SmtpLink {
public:
    explicit MailConnectionLink(mail::MailConnection& connection, int briefWaitMs = BriefReplyWaitMs)
        : connection_(connection), briefWaitMs_(briefWaitMs) {}
    bool Send(std::string_view bytes) override;
    SmtpReply Receive() override;
    SmtpReply ReceiveBriefly() override;
    std::string StartTls() override;
    bool Secure() const override;

private:
    mail::MailConnection& connection_;
    int briefWaitMs_;
};

// A reply is cut off after this many lines.
inline constexpr int MaxReplyLines = 200;

// The SMTP way: the server setting read ("host" or "host:port", 25 by
// default), the host resolved, "Connecting with mail server.", connected
// (TLS from the first byte on port 465), then the dialogue of RunSmtpHail.
HailOutcome SendBySmtp(mail::MailConnection& connection, const MailHailSettings& settings,
                       const HailRequest& request, const MailHailEffects& effects);

// Shows what the report says in the order the user sees it: the Hail button
// back for failures, the box, the notice, the button at the end, the title
// (unless a notice puts it back when it ends), the focus.
void ApplyHailReport(const HailReport& report, const MailHailEffects& effects);

// One hail from its start ("Initiating Hail message.", the Hail button
// disabled) to its end. Nothing is reported once stop is requested.
void SendMailHail(const HailRequest& request, const MailHailSettings& settings,
                  const MailHailEffects& effects, mail::MailConnection& connection, std::stop_token stop);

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
    mail::MailConnection connection_;  // declared first: it outlives the thread
    Worker worker_;
};

}  // namespace chat
