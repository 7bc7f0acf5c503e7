// SPDX-License-Identifier: MIT
#include "mailcheck/check/mailbox.h"

#include <algorithm>

#include "shared/mail/dot_stuffing.h"
#include "shared/mail/mail_text.h"

namespace mailcheck {
namespace {

using mail::MailError;

bool IsTlsError(MailError e) {
    return e == MailError::TlsFailed || e == MailError::CertificateRejected || e == MailError::TlsNotOffered;
}

MailboxResult Failed(CheckFailure failure, std::string reply = {}, std::string detail = {}) {
    return {false, failure, std::move(reply), std::move(detail), {}};
}

// A command of the login: refused, unanswered, or a line no server needs.
MailboxResult CommandFailed(const mail::MailStatus& st, const mail::Pop3Session& pop, CheckFailure refused,
                            CheckFailure noReply, const std::string& secret) {
    if (st.error == MailError::Refused) return Failed(refused, mail::WithoutSecret(pop.LastReply(), secret));
    if (st.error == MailError::BadCommand) return Failed(refused);  // a line break in it: nothing was sent
    if (st.error == MailError::LineTooLong) return Failed(CheckFailure::ReplyTooLong);
    if (IsTlsError(st.error)) return Failed(CheckFailure::TlsFailed, {}, st.text);
    return Failed(noReply);
}

}  // namespace

mail::Pop3Options CheckerPop3Options() {
    return {.tls = mail::TlsPolicy::IfOffered,
            .allowPlainTextPassword = true,
            .timeoutMs = ReplyWaitMs,
            .maxLine = MaxReplyLine};
}

MailboxResult OpenMailbox(mail::Pop3Session& pop, const CheckerSettings& settings) {
    const mail::MailStatus connected = pop.Connect(settings.MailServer);
    if (!connected) {
        switch (connected.error) {
            case MailError::BadServerName:
            case MailError::HostNotFound:
                return Failed(CheckFailure::HostNotFound);
            case MailError::ConnectFailed:
                return Failed(CheckFailure::ConnectFailed);
            case MailError::Refused:
                return Failed(CheckFailure::GreetingRefused, pop.Greeting());
            case MailError::LineTooLong:
                return Failed(CheckFailure::ReplyTooLong);
            default:
                if (IsTlsError(connected.error)) return Failed(CheckFailure::TlsFailed, {}, connected.text);
                return Failed(CheckFailure::NoGreeting);
        }
    }
    if (auto st = pop.Command("USER " + settings.UserName); !st)
        return CommandFailed(st, pop, CheckFailure::UserRefused, CheckFailure::NoUserReply,
                             settings.Password);
    if (auto st = pop.Command("PASS " + settings.Password); !st)
        return CommandFailed(st, pop, CheckFailure::PassRefused, CheckFailure::NoPassReply,
                             settings.Password);
    if (auto st = pop.Command("STAT"); !st)
        return CommandFailed(st, pop, CheckFailure::StatRefused, CheckFailure::NoStatReply,
                             settings.Password);
    MailboxResult ok;
    ok.ok = true;
    ok.statReply = pop.LastReply();
    return ok;
}

HeaderFetch FetchHeaders(mail::Pop3Session& pop, long long message, std::string& headers) {
    headers.clear();
    if (!pop.SendCommand("TOP " + std::to_string(message) + " 0")) return HeaderFetch::NoReply;
    return ReadHeaders(pop, headers);
}

HeaderFetch ReadHeaders(mail::Pop3Session& pop, std::string& headers) {
    headers.clear();
    std::string status;
    mail::MailStatus st = pop.ReadStatusLine(status);
    if (st && !mail::IsPop3Positive(status)) st = mail::MailStatus::Fail(MailError::Refused, status);
    if (!st) {
        if (st.error == MailError::Refused) return HeaderFetch::Refused;
        return st.error == MailError::LineTooLong ? HeaderFetch::TooLong : HeaderFetch::NoReply;
    }
    std::size_t received = 0;
    std::string line;
    for (;;) {
        const mail::MailStatus read = pop.Connection().ReadLine(line);
        if (!read) return read.error == MailError::LineTooLong ? HeaderFetch::TooLong : HeaderFetch::NoReply;
        received += line.size() + 2;
        if (received > MaxTopReply) return HeaderFetch::TooLong;
        if (mail::IsBodyTerminator(line)) return HeaderFetch::Ok;
        const std::string_view unstuffed = mail::DotUnstuffLine(line);
        if (headers.size() < HeaderBufferSize) {
            headers.append(unstuffed.substr(0, HeaderBufferSize - headers.size()));
            headers.append("\r\n", std::min<std::size_t>(2, HeaderBufferSize - headers.size()));
        }
    }
}

void EndSession(mail::Pop3Session& pop) {
    // The checker changes nothing on the server: QUIT is sent without
    // waiting for its answer, so a silent server holds nothing up.
    if (pop.Connection().IsOpen()) pop.SendCommand("QUIT");
    pop.Close();
}

}  // namespace mailcheck
