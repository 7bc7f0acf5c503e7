// SPDX-License-Identifier: MIT
#include "shared/mail/smtp_session.h"

#include <openssl/crypto.h>

#include <algorithm>

#include "shared/mail/dot_stuffing.h"
#include "shared/mail/mail_text.h"

namespace mail {

namespace {

// Holds an SMTP conversation over a link it borrows, from the connection to the accepted message.
// Judged calls send a line, let ReadReply collect the answer into lastReply_ and compare its code;
// Refusal quotes that stored reply when the code is wrong. Hello copies the EHLO lines into
// capabilities_, by which Greet chooses STARTTLS and Authenticate its mechanism, so Greet or Hello
// must come before Authenticate. SendMail runs the steps in protocol order and stops at the first
// failure.
bool HasMechanism(const std::vector<std::string>& mechanisms, std::string_view name) {
    return std::find(mechanisms.begin(), mechanisms.end(), name) != mechanisms.end();
}

}  // namespace

std::string SmtpReply::Text() const {
    std::string text;
    for (const std::string& line : lines) {
        if (!text.empty()) text += "\r\n";
        text += line;
    }
    return text;
}

// The link is kept by reference and must outlive the session. The body reads options_ and not the
// parameter, which has already been moved from.
SmtpSession::SmtpSession(LineLink& link, SmtpOptions options) : link_(link), options_(std::move(options)) {
    link_.SetTimeout(options_.timeoutMs);
    link_.SetMaxLine(options_.maxLine);
}

SmtpSession::~SmtpSession() { Cleanse(secret_); }

MailStatus SmtpSession::Refusal(MailError error, const std::string& what) const {
    // The reply is filtered before it goes into either the message text or the separate reply
    // field, so both carry the same masked form.
    const std::string reply = WithoutSecret(lastReply_.Text(), secret_);
    return MailStatus::Fail(error, what + " The server answered: " + reply, reply);
}

MailStatus SmtpSession::SendCommand(std::string_view command) { return link_.SendLine(command); }

MailStatus SmtpSession::SendRaw(std::string_view bytes) { return link_.SendRaw(bytes); }

MailStatus SmtpSession::SendHelo(std::string_view domain) {
    return SendCommand("HELO " + std::string(domain));
}

MailStatus SmtpSession::SendEhlo(std::string_view domain) {
    return SendCommand("EHLO " + std::string(domain));
}

MailStatus SmtpSession::SendStartTls() { return SendCommand("STARTTLS"); }

MailStatus SmtpSession::SendAuthPlain(const std::string& user, const std::string& password) {
    // std::string(1, '\0') makes a real NUL byte, where the literal "\0" would add nothing. User
    // "ann" and password "pw" give 1 + 3 + 1 + 2 = 7 bytes.
    std::string credentials = std::string(1, '\0') + user + std::string(1, '\0') + password;
    std::string line = "AUTH PLAIN " + Base64(credentials);
    // The result is held back so that both buffers are wiped whether or not the sending worked.
    MailStatus sent = SendCommand(line);
    Cleanse(credentials);
    Cleanse(line);
    return sent;
}

MailStatus SmtpSession::SendAuthLogin() { return SendCommand("AUTH LOGIN"); }

MailStatus SmtpSession::SendAuthValue(std::string_view value) {
    std::string line = Base64(value);
    MailStatus sent = SendCommand(line);
    Cleanse(line);
    return sent;
}

MailStatus SmtpSession::SendMailFrom(std::string_view address) {
    return SendCommand("MAIL FROM:<" + std::string(address) + ">");
}

MailStatus SmtpSession::SendRcptTo(std::string_view address) {
    return SendCommand("RCPT TO:<" + std::string(address) + ">");
}

MailStatus SmtpSession::SendData() { return SendCommand("DATA"); }

MailStatus SmtpSession::SendQuit() { return SendCommand("QUIT"); }

MailStatus SmtpSession::ReadReply(SmtpReply& reply, int waitMs) {
    reply = {};
    // A negative waitMs means the link's own timeout, so one guard serves both cases for as long
    // as the reply is being read.
    const BriefWait brief(link_, waitMs >= 0 ? waitMs : link_.Timeout());
    std::string line;
    for (;;) {
        if (MailStatus read = link_.ReadLine(line); !read) return read;
        const int code = SmtpReplyCode(line);
        reply.lines.push_back(line);
        // "250" and "250-x" pass, "250x" does not. The line was stored before this test so that
        // lastReply_ shows it, and the link is closed because later lines could no longer be
        // matched to their commands.
        if (code < 0 || (line.size() > 3 && line[3] != ' ' && line[3] != '-')) {
            lastReply_ = reply;
            link_.Close();
            return MailStatus::Fail(MailError::MalformedReply,
                                    "The mail server sent a reply without a valid code: " + line, line);
        }
        if (IsSmtpLastLine(line)) break;
        if (reply.lines.size() >= options_.maxReplyLines) {
            lastReply_ = reply;
            link_.Close();
            return MailStatus::Fail(MailError::ReplyTooLong, "The mail server sent a reply of more than " +
                                                                 std::to_string(options_.maxReplyLines) +
                                                                 " lines.");
        }
    }
    reply.code = SmtpReplyCode(reply.lines.back());
    lastReply_ = reply;
    return MailStatus::Ok();
}

MailStatus SmtpSession::Command(std::string_view command, int expected) {
    if (MailStatus sent = SendCommand(command); !sent) return sent;
    SmtpReply reply;
    if (MailStatus read = ReadReply(reply); !read) return read;
    // 251 is the acceptance of a recipient whose mail will be forwarded, so it counts as success
    // where 250 is expected.
    if (reply.code == expected || (expected == 250 && reply.code == 251)) return MailStatus::Ok();
    // The first word is enough to name the command; AUTH arguments are secret.
    const std::string_view verb = command.substr(0, command.find(' '));
    return Refusal(MailError::Refused, "The mail server refused " + std::string(verb) + ".");
}

MailStatus SmtpSession::ConnectOnly(std::string_view serverSetting) {
    const auto server = ParseServerAddress(serverSetting, SmtpDefaultPort);
    if (!server) {
        return MailStatus::Fail(MailError::BadServerName, "The SMTP server \"" + std::string(serverSetting) +
                                                              "\" is not a host or host:port.");
    }
    // What the previous server said is dropped before connecting, so a failed attempt leaves no
    // old capabilities behind.
    capabilities_.clear();
    lastReply_ = {};
    if (MailStatus connected = link_.Connect(*server); !connected) return connected;
    // With TLS from the first byte the greeting itself arrives encrypted, so the handshake must
    // come before any ReadReply.
    if (StartsWithTls(options_.tls, server->port)) return link_.StartTls();
    return MailStatus::Ok();
}

MailStatus SmtpSession::Connect(std::string_view serverSetting, SmtpReply& greeting) {
    if (MailStatus connected = ConnectOnly(serverSetting); !connected) return connected;
    if (MailStatus read = ReadReply(greeting); !read) return read;
    if (greeting.code != 220) {
        MailStatus refused = Refusal(MailError::Refused, "The SMTP server did not greet.");
        link_.Close();
        return refused;
    }
    return MailStatus::Ok();
}

MailStatus SmtpSession::Hello(bool extended) {
    // Cleared before the command, so a refused EHLO or a HELO leaves an empty list.
    capabilities_.clear();
    MailStatus status = Command(std::string(extended ? "EHLO " : "HELO ") + options_.heloDomain, 250);
    if (status && extended) capabilities_ = lastReply_.lines;
    return status;
}

MailStatus SmtpSession::Greet() {
    if (MailStatus ehlo = Hello(true); !ehlo) {
        // HELO is tried only after a real refusal; a lost connection is returned as it is. Under
        // Required there is no fallback, since HELO brings no list in which STARTTLS could be
        // found.
        if (ehlo.error != MailError::Refused || options_.tls == TlsPolicy::Required) return ehlo;
        return Hello(false);
    }
    if (options_.tls == TlsPolicy::Never || link_.IsTls()) return MailStatus::Ok();
    if (!HasCapability(capabilities_, "STARTTLS")) {
        // The session goes on without encryption here; Authenticate makes its own check before a
        // password is sent.
        if (options_.tls == TlsPolicy::IfOffered) return MailStatus::Ok();
        link_.Close();
        return MailStatus::Fail(
            MailError::TlsNotOffered,
            "The SMTP server " + link_.Server().host + " does not offer an encrypted connection (STARTTLS).");
    }
    // Once STARTTLS was announced, its refusal ends the connection even under IfOffered, with no
    // return to plain text.
    if (MailStatus starttls = Command("STARTTLS", 220); !starttls) {
        link_.Close();
        return starttls;
    }
    if (MailStatus tls = link_.StartTls(); !tls) return tls;
    // Hello replaces the list, so Authenticate decides by what the server said over TLS and not by
    // what arrived unencrypted.
    return Hello(true);
}

// Works like Command, but reports a wrong code as AuthFailed and keeps the sent line, which may
// hold credentials, out of the text.
MailStatus SmtpSession::AuthStep(const std::string& line, int expected) {
    if (MailStatus sent = SendCommand(line); !sent) return sent;
    SmtpReply reply;
    if (MailStatus read = ReadReply(reply); !read) return read;
    if (reply.code == expected) return MailStatus::Ok();
    return Refusal(MailError::AuthFailed, "The SMTP server refused the user name or password.");
}

MailStatus SmtpSession::Authenticate(const std::string& user, const std::string& password) {
    // Stands before any sending, so not even the user name leaves in plain text unless the options
    // allow it.
    if (!link_.IsTls() && !options_.allowPlainTextPassword) {
        return MailStatus::Fail(
            MailError::PlainTextPasswordRefused,
            "The SMTP server offers no encrypted connection, so the password was not sent.");
    }
    const std::vector<std::string> mechanisms = SmtpAuthMechanisms(capabilities_);
    // Must be set before the first AUTH line and wiped only after the last step, because Refusal
    // masks the reply with it.
    secret_ = password;
    MailStatus status;
    // PLAIN wins whatever the order of the server's list. The mechanisms come back in upper case,
    // so an exact comparison is enough.
    if (HasMechanism(mechanisms, "PLAIN")) {
        std::string credentials = std::string(1, '\0') + user + std::string(1, '\0') + password;
        std::string line = "AUTH PLAIN " + Base64(credentials);
        status = AuthStep(line, 235);
        Cleanse(credentials);
        Cleanse(line);
    } else if (HasMechanism(mechanisms, "LOGIN")) {
        // Each step needs the expected code of the one before: 334 asks for the user name, the
        // next 334 for the password, and 235 accepts the login. The password is not sent when the
        // user name is refused.
        status = AuthStep("AUTH LOGIN", 334);
        if (status) status = AuthStep(Base64(user), 334);
        if (status) {
            std::string line = Base64(password);
            status = AuthStep(line, 235);
            Cleanse(line);
        }
    } else {
        status =
            MailStatus::Fail(MailError::AuthNotOffered,
                             "The SMTP server offers no way to log in that this program knows (AUTH PLAIN or "
                             "LOGIN), so the password was not sent.");
    }
    Cleanse(secret_);
    return status;
}

MailStatus SmtpSession::MailFrom(std::string_view address) {
    return Command("MAIL FROM:<" + std::string(address) + ">", 250);
}

MailStatus SmtpSession::RcptTo(std::string_view address) {
    return Command("RCPT TO:<" + std::string(address) + ">", 250);
}

MailStatus SmtpSession::Data(std::string_view text) {
    // The text may go out only after 354; a server that refused DATA would read the message lines
    // as commands.
    if (MailStatus data = Command("DATA", 354); !data) return data;
    // Without dot-stuffing, a text line holding only "." would end the message early.
    if (MailStatus sent = SendRaw(DotStuffBody(text)); !sent) return sent;
    SmtpReply reply;
    if (MailStatus read = ReadReply(reply); !read) return read;
    if (reply.code != 250) return Refusal(MailError::Refused, "The mail server refused the message.");
    return MailStatus::Ok();
}

MailStatus SmtpSession::Quit() {
    // The link is closed even when QUIT fails or is answered with another code.
    MailStatus status = Command("QUIT", 221);
    link_.Close();
    return status;
}

MailStatus SendMail(SmtpSession& session, const SmtpMessage& message) {
    SmtpReply greeting;
    MailStatus status = session.Connect(message.server, greeting);
    if (status) status = session.Greet();
    // An empty password means a server without login, so AUTH is skipped.
    if (status && !message.password.empty()) status = session.Authenticate(message.user, message.password);
    if (status) status = session.MailFrom(message.from);
    for (const std::string& recipient : message.recipients) {
        // One refused recipient stops the whole mail: the remaining ones are skipped and DATA is
        // not sent, so nobody gets a partly addressed message.
        if (status) status = session.RcptTo(recipient);
    }
    if (status) status = session.Data(message.text);
    if (status) {
        session.Quit();  // the message is accepted; a lost QUIT answer changes nothing
        return status;
    }
    // After a failure the link is closed without QUIT, and the status of the first failed step is
    // returned.
    session.Close();
    return status;
}

}  // namespace mail
