// SPDX-License-Identifier: MIT
#pragma once
// An SMTP dialogue over a line link: greeting, HELO or EHLO, STARTTLS when the policy wants
// it, AUTH PLAIN or LOGIN, MAIL, RCPT, DATA and QUIT. The convenient calls
// judge the reply codes; the low-level ones (SendCommand, ReadReply) hand the
// server's reply over as it came, for callers with rules of their own.
//
//     mail::MailConnection connection;
//     mail::SmtpSession smtp(connection, {.tls = mail::TlsPolicy::Required});
//     mail::SmtpReply greeting;
//     if (auto s = smtp.Connect("smtp.example.org:587", greeting); !s) return s.text;
//     if (auto s = smtp.Greet(); !s) return s.text;          // EHLO, STARTTLS, EHLO
//     if (auto s = smtp.Authenticate(user, password); !s) return s.text;
//     smtp.MailFrom(from); smtp.RcptTo(to); smtp.Data(text); smtp.Quit();
//
// or all of it at once with SendMail(). Both programs speak SMTP only through
// this class.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "shared/mail/line_link.h"
#include "shared/mail/mail_connection.h"
#include "shared/mail/reply_judging.h"

namespace mail {

struct SmtpOptions {
    TlsPolicy tls = TlsPolicy::IfOffered;
    // AUTH over a connection without TLS only when the caller says so.
    bool allowPlainTextPassword = false;
    int timeoutMs = DefaultTimeoutMs;
    std::size_t maxLine = DefaultMaxLine;
    std::size_t maxReplyLines = 200;
    std::string heloDomain = "localhost";  // the name given with HELO/EHLO
};

// One SMTP reply: every line as the server sent it, without line ends.
struct SmtpReply {
    int code = -1;
    std::vector<std::string> lines;
    // The lines joined with CR LF, as they arrived.
    std::string Text() const;
};

class SmtpSession {
public:
    explicit SmtpSession(LineLink& link, SmtpOptions options = {});
    ~SmtpSession();
    SmtpSession(const SmtpSession&) = delete;
    SmtpSession& operator=(const SmtpSession&) = delete;

    // Connects to "host" or "host:port" (25 by default; TLS at once on 465 or
    // with TlsPolicy::Implicit)
    // and reads the greeting into `greeting`. Refused unless it is 220.
    MailStatus Connect(std::string_view serverSetting, SmtpReply& greeting);
    // Connects without reading the greeting: for callers that read it
    // themselves with ReadReply.
    MailStatus ConnectOnly(std::string_view serverSetting);

    // HELO or EHLO with the options' domain; Refused unless 250.
    MailStatus Hello(bool extended);
    // EHLO (HELO when EHLO is refused and TLS is not required), then by the
    // policy STARTTLS and EHLO once more over TLS.
    MailStatus Greet();
    // AUTH PLAIN, else AUTH LOGIN, whichever the last EHLO offered.
    MailStatus Authenticate(const std::string& user, const std::string& password);
    MailStatus MailFrom(std::string_view address);
    MailStatus RcptTo(std::string_view address);
    // DATA, the text dot-stuffed with CR LF line ends, and its end.
    MailStatus Data(std::string_view text);
    // Sends QUIT, reads the answer and closes.
    MailStatus Quit();

    // The commands one by one, sent without reading their replies (ReadReply
    // does): for callers that judge replies by rules of their own, such as
    // the mail hail's. None of them sends anything when an argument holds a
    // line break (BadCommand).
    MailStatus SendHelo(std::string_view domain);  // "HELO domain"
    MailStatus SendEhlo(std::string_view domain);  // "EHLO domain"
    MailStatus SendStartTls();                     // "STARTTLS"
    // "AUTH PLAIN " and base64(NUL user NUL password); the buffers are wiped.
    MailStatus SendAuthPlain(const std::string& user, const std::string& password);
    MailStatus SendAuthLogin();                         // "AUTH LOGIN"
    MailStatus SendAuthValue(std::string_view value);   // one base64 line of AUTH LOGIN
    MailStatus SendMailFrom(std::string_view address);  // "MAIL FROM:<address>"
    MailStatus SendRcptTo(std::string_view address);    // "RCPT TO:<address>"
    MailStatus SendData();                              // "DATA"
    MailStatus SendQuit();                              // "QUIT"

    // Low level.
    MailStatus SendCommand(std::string_view command);
    // Bytes as they are: a message text already prepared for the wire, with
    // its "." line.
    MailStatus SendRaw(std::string_view bytes);
    // One complete reply, continuation lines ("250-") and last line ("250 ").
    // A waitMs of 0 or more waits only that long for it (a reply that may
    // never come).
    MailStatus ReadReply(SmtpReply& reply, int waitMs = -1);
    // Sends a command and reads its reply: Refused unless its code is
    // `expected` (or, with expected 250, also 251).
    MailStatus Command(std::string_view command, int expected);

    const SmtpReply& LastReply() const { return lastReply_; }
    // The lines of the last EHLO reply (empty after HELO).
    const std::vector<std::string>& Capabilities() const { return capabilities_; }
    bool IsTls() const { return link_.IsTls(); }
    LineLink& Link() { return link_; }

    void Cancel() { link_.Cancel(); }  // from any thread
    void Close() { link_.Close(); }

private:
    MailStatus Refusal(MailError error, const std::string& what) const;
    MailStatus AuthStep(const std::string& line, int expected);

    LineLink& link_;
    SmtpOptions options_;
    SmtpReply lastReply_;
    std::vector<std::string> capabilities_;
    std::string secret_;  // only while Authenticate runs: kept out of every text
};

struct SmtpMessage {
    std::string server{};  // "host" or "host:port"
    std::string user{};    // AUTH only when a password is set
    std::string password{};
    std::string from{};
    std::vector<std::string> recipients{};
    std::string text{};  // header and body; any line ends
};

// The whole exchange. With a password the server must offer AUTH (and TLS,
// unless the options allow plain text); without one no AUTH is tried.
// `session` may be cancelled from another thread meanwhile.
MailStatus SendMail(SmtpSession& session, const SmtpMessage& message);

}  // namespace mail
