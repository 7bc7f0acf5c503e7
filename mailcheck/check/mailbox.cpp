// SPDX-License-Identifier: MIT
#include "mailcheck/check/mailbox.h"

namespace mailcheck {
namespace {

using mail::MailError;

// These three errors share one failure kind, TlsFailed, and are shown with the transport's own
// text.
bool IsTlsError(MailError e) {
    return e == MailError::TlsFailed || e == MailError::CertificateRejected || e == MailError::TlsNotOffered;
}

// The last member, statReply, stays empty: it is filled only on success.
MailboxResult Failed(CheckFailure failure, std::string reply = {}, std::string detail = {}) {
    return {false, failure, std::move(reply), std::move(detail), {}};
}

// A step that did not get its "+OK": refused, unanswered, or a line no server needs.
MailboxResult StepFailed(const mail::MailStatus& st, CheckFailure refused, CheckFailure noReply) {
    if (st.error == MailError::BadCommand) return Failed(refused);  // a line break in it: nothing was sent
    if (st.error == MailError::LineTooLong) return Failed(CheckFailure::ReplyTooLong);
    // There is no server reply to quote here, so the reply stays empty and the transport's text
    // goes into detail.
    if (IsTlsError(st.error)) return Failed(CheckFailure::TlsFailed, {}, st.text);
    return Failed(noReply);
}

}  // namespace

mail::Pop3Options CheckerPop3Options() {
    return {.tls = mail::TlsPolicy::IfOffered,
            .allowPlainTextPassword = false,
            .timeoutMs = ReplyWaitMs,
            .maxLine = MaxReplyLine};
}

// Runs the steps in order and returns at the first failure without closing the session: callers do
// that with EndSession. ScanForHails also uses it to reconnect the same session object.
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
    // Has to come before Login. CheckerPop3Options starts every session with false, so without
    // this line the user's setting would have no effect.
    pop.SetAllowPlainTextPassword(settings.AllowPlainTextPassword);
    // Login reports here how far it came, which tells a missing answer to USER from a missing
    // answer to PASS.
    mail::LoginStep reached = mail::LoginStep::Policy;
    if (const mail::MailStatus login = pop.Login(settings.UserName, settings.Password, &reached); !login) {
        switch (login.error) {
            case MailError::PlainTextPasswordRefused:
                return Failed(CheckFailure::PlainTextRefused);
            case MailError::UserRefused:
                return Failed(CheckFailure::UserRefused, login.reply);
            case MailError::PasswordRefused:
                return Failed(CheckFailure::PassRefused, login.reply);
            default:
                // A timeout with reached at User gives NoUserReply; at any other step it gives
                // NoPassReply.
                return reached == mail::LoginStep::User
                           ? StepFailed(login, CheckFailure::UserRefused, CheckFailure::NoUserReply)
                           : StepFailed(login, CheckFailure::PassRefused, CheckFailure::NoPassReply);
        }
    }
    if (const mail::MailStatus st = pop.Stat(); !st) {
        // Handled here because StepFailed has no case for Refused and would report it as
        // NoStatReply, losing the server's words.
        if (st.error == MailError::Refused) return Failed(CheckFailure::StatRefused, pop.LastReply());
        return StepFailed(st, CheckFailure::StatRefused, CheckFailure::NoStatReply);
    }
    MailboxResult ok;
    ok.ok = true;
    // RunOneCheck takes both the status text and the message count of the scan from this line.
    ok.statReply = pop.LastReply();
    return ok;
}

// Sends the request and leaves the answer to ReadHeaders. The text is cleared first, so a failed
// send cannot leave the previous message's headers for the caller to examine.
HeaderFetch FetchHeaders(mail::Pop3Session& pop, long long message, std::string& headers) {
    headers.clear();
    mail::Pop3Commands top;
    top.Top(message, 0);
    if (!pop.Send(top)) return HeaderFetch::NoReply;
    mail::MultilineReply body;
    const HeaderFetch fetched = ReadHeaders(pop, body);
    // Moved whatever the result: ReadHeaders leaves the body empty unless it returns Ok.
    headers = std::move(body.text);
    return fetched;
}

HeaderFetch ReadHeaders(mail::Pop3Session& pop, mail::MultilineReply& headers) {
    headers = {};
    std::string status;
    if (const mail::MailStatus st = pop.ReadStatusLine(status); !st)
        return st.error == MailError::LineTooLong ? HeaderFetch::TooLong : HeaderFetch::NoReply;
    // A refusal is a single line. Reading on would wait for a body that does not come; returning
    // here leaves the session ready for the next command.
    if (!mail::IsPop3Positive(status)) return HeaderFetch::Refused;
    // The limits are for one line, the text kept and the whole answer. Headers of 10000 bytes
    // still give Ok with at most 4096 kept; an answer of 2 MiB gives TooLong.
    const mail::MailStatus read = pop.ReadBody(headers, {MaxReplyLine, HeaderBufferSize, MaxTopReply});
    if (!read) {
        headers = {};
        // The difference matters to ScanForHails: it reconnects and goes on after TooLong, but
        // gives up the scan after NoReply.
        return read.error == MailError::ReplyTooLong ? HeaderFetch::TooLong : HeaderFetch::NoReply;
    }
    return HeaderFetch::Ok;
}

void EndSession(mail::Pop3Session& pop) {
    // The checker changes nothing on the server: QUIT is sent without
    // waiting for its answer, so a silent server holds nothing up.
    if (pop.Link().IsOpen()) pop.SendQuit();
    // Runs even when the link is not open, so EndSession may be called again on a session that has
    // already ended.
    pop.Close();
}

}  // namespace mailcheck
