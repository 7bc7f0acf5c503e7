// SPDX-License-Identifier: MIT
#pragma once
// The outcome of one step of a mail exchange: a small code for callers that
// decide, a text for the user, and the server's own reply when there was one.
// Texts never contain a password or anything derived from one.

#include <iosfwd>
#include <string>

namespace mail {

enum class MailError {
    None,
    BadServerName,             // the "host" or "host:port" setting cannot be used
    BadCommand,                // a command or address holds a line break; nothing was sent
    HostNotFound,              // the name does not resolve
    ConnectFailed,             // refused or unreachable
    TimedOut,                  // the server did not answer in time
    Cancelled,                 // another thread ended the exchange
    ConnectionClosed,          // the server closed the connection
    NetworkFailed,             // a send or receive failed
    LineTooLong,               // a reply line is longer than any server needs
    ReplyTooLong,              // a multi-line reply is longer than the caller allows
    MalformedReply,            // a reply that does not follow the protocol
    Refused,                   // the server answered a command negatively
    TlsFailed,                 // the TLS handshake or a TLS record failed
    CertificateRejected,       // the server's certificate or host name did not verify
    TlsNotOffered,             // TLS is required but the server does not offer it
    AuthNotOffered,            // a password is set but the server offers no usable AUTH
    PlainTextPasswordRefused,  // a password would cross the network unencrypted
    AuthFailed,                // the server refused the login (SMTP AUTH)
    UserRefused,               // the POP3 server refused the user name (USER)
    PasswordRefused,           // the POP3 server refused the password (PASS)
};

struct MailStatus {
    MailError error = MailError::None;
    std::string text;     // for the user; empty when error is None
    std::string reply;    // the server's raw reply that led here, if any
    int systemError = 0;  // the system's error number of a failed lookup or connect, when known

    bool ok() const { return error == MailError::None; }
    explicit operator bool() const { return ok(); }

    static MailStatus Ok() { return {}; }
    static MailStatus Fail(MailError e, std::string userText, std::string serverReply = {}) {
        return {e, std::move(userText), std::move(serverReply), 0};
    }
};

// Names for test output ("Refused", "TimedOut" ...).
const char* MailErrorName(MailError error);
// A failure says what it got: gtest prints a status with this.
std::ostream& operator<<(std::ostream& out, MailError error);
std::ostream& operator<<(std::ostream& out, const MailStatus& status);

}  // namespace mail
