// SPDX-License-Identifier: MIT
#include "shared/mail/pop3_session.h"

#include <openssl/crypto.h>

#include "shared/mail/dot_stuffing.h"
#include "shared/mail/mail_text.h"

namespace mail {

Pop3Session::Pop3Session(Pop3Options options) : options_(options) {
    connection_.SetTimeout(options_.timeoutMs);
    connection_.SetMaxLine(options_.maxLine);
}

MailStatus Pop3Session::Refusal(MailError error, const std::string& what) const {
    const std::string reply = WithoutSecret(lastReply_, password_);
    return MailStatus::Fail(error, what + " The server answered: " + reply, reply);
}

MailStatus Pop3Session::SendCommand(std::string_view command) { return connection_.SendLine(command); }

MailStatus Pop3Session::ReadStatusLine(std::string& line) {
    MailStatus status = connection_.ReadLine(line);
    if (status) lastReply_ = line;
    return status;
}

MailStatus Pop3Session::Command(std::string_view command) {
    if (MailStatus sent = SendCommand(command); !sent) return sent;
    std::string line;
    if (MailStatus read = ReadStatusLine(line); !read) return read;
    if (!IsPop3Positive(line)) {
        // The first word is enough to name the command; its arguments may
        // hold a user name or password.
        const std::string_view verb = command.substr(0, command.find(' '));
        return Refusal(MailError::Refused, "The mail server refused " + std::string(verb) + ".");
    }
    return MailStatus::Ok();
}

MailStatus Pop3Session::ReadBody(std::string& text, std::size_t maxBytes, bool* cut) {
    text.clear();
    bool dropped = false;
    bool full = false;
    std::string line;
    for (;;) {
        bool lineCut = false;
        if (MailStatus read = connection_.ReadLineCut(line, options_.maxLine, lineCut); !read) return read;
        if (!lineCut && IsBodyTerminator(line)) break;
        const std::string_view unstuffed = DotUnstuffLine(line);
        dropped = dropped || lineCut;
        // Once a line does not fit, it and all after it are read and dropped:
        // the text stays one piece, and the dialogue stays in step.
        if (!full && text.size() + unstuffed.size() + 2 <= maxBytes) {
            text.append(unstuffed);
            text += "\r\n";
        } else {
            full = true;
            dropped = true;
        }
    }
    if (cut != nullptr) *cut = dropped;
    return MailStatus::Ok();
}

MailStatus Pop3Session::Capa() {
    capabilities_.clear();
    if (MailStatus sent = SendCommand("CAPA"); !sent) return sent;
    std::string line;
    if (MailStatus read = ReadStatusLine(line); !read) return read;
    if (!IsPop3Positive(line)) return MailStatus::Ok();  // an old server without CAPA
    std::string body;
    if (MailStatus read = ReadBody(body, 64 * 1024); !read) return read;
    capabilities_ = SplitLines(body);
    return MailStatus::Ok();
}

MailStatus Pop3Session::Connect(std::string_view serverSetting) {
    const auto server = ParseServerAddress(serverSetting, Pop3DefaultPort);
    if (!server) {
        return MailStatus::Fail(MailError::BadServerName, "The POP3 server \"" + std::string(serverSetting) +
                                                              "\" is not a host or host:port.");
    }
    greeting_.clear();
    capabilities_.clear();
    if (MailStatus connected = connection_.Connect(*server); !connected) return connected;
    if (StartsWithTls(options_.tls, server->port)) {
        if (MailStatus tls = connection_.StartTls(); !tls) return tls;
    }
    if (MailStatus read = ReadStatusLine(greeting_); !read) return read;
    if (!IsPop3Positive(greeting_)) {
        MailStatus refused = Refusal(MailError::Refused, "The POP3 server did not greet.");
        connection_.Close();
        return refused;
    }
    if (options_.tls == TlsPolicy::Never || connection_.IsTls()) return MailStatus::Ok();

    if (MailStatus capa = Capa(); !capa) return capa;
    if (!HasCapability(capabilities_, "STLS")) {
        if (options_.tls == TlsPolicy::IfOffered) return MailStatus::Ok();
        connection_.Close();
        return MailStatus::Fail(
            MailError::TlsNotOffered,
            "The POP3 server " + server->host + " does not offer an encrypted connection (STLS).");
    }
    if (MailStatus stls = Command("STLS"); !stls) {
        connection_.Close();
        return stls;
    }
    if (MailStatus tls = connection_.StartTls(); !tls) return tls;
    // What the server offers may change once the connection is encrypted.
    return Capa();
}

MailStatus Pop3Session::Login(const std::string& user, const std::string& password) {
    if (!connection_.IsTls() && !options_.allowPlainTextPassword) {
        return MailStatus::Fail(
            MailError::PlainTextPasswordRefused,
            "The POP3 server offers no encrypted connection, so the password was not sent.");
    }
    if (MailStatus sent = Command("USER " + user); !sent) {
        if (sent.error == MailError::Refused) sent.error = MailError::AuthFailed;
        return sent;
    }
    password_ = password;
    std::string command = "PASS " + password;
    MailStatus status = Command(command);
    OPENSSL_cleanse(command.data(), command.size());
    if (status.error == MailError::Refused) {
        status = Refusal(MailError::AuthFailed, "The POP3 server refused the user name or password.");
    }
    OPENSSL_cleanse(password_.data(), password_.size());
    password_.clear();
    return status;
}

MailStatus Pop3Session::Stat(MaildropSize& size) {
    if (MailStatus status = Command("STAT"); !status) return status;
    const auto parsed = ParseStatReply(lastReply_);
    if (!parsed) return Refusal(MailError::MalformedReply, "The answer to STAT has no message count.");
    size = *parsed;
    return MailStatus::Ok();
}

MailStatus Pop3Session::List(std::vector<MessageSize>& messages) {
    messages.clear();
    if (MailStatus status = Command("LIST"); !status) return status;
    std::string body;
    if (MailStatus read = ReadBody(body, DefaultMaxBody); !read) return read;
    for (const std::string& line : SplitLines(body)) {
        if (const auto entry = ParseListLine(line)) messages.push_back(*entry);
    }
    return MailStatus::Ok();
}

MailStatus Pop3Session::Top(long long message, int lines, std::string& text, std::size_t maxBytes,
                            bool* cut) {
    text.clear();
    if (MailStatus status = Command("TOP " + std::to_string(message) + " " + std::to_string(lines)); !status)
        return status;
    return ReadBody(text, maxBytes, cut);
}

MailStatus Pop3Session::Retr(long long message, std::string& text, std::size_t maxBytes, bool* cut) {
    text.clear();
    if (MailStatus status = Command("RETR " + std::to_string(message)); !status) return status;
    return ReadBody(text, maxBytes, cut);
}

MailStatus Pop3Session::Dele(long long message) { return Command("DELE " + std::to_string(message)); }

MailStatus Pop3Session::Quit() {
    MailStatus status = Command("QUIT");
    connection_.Close();
    return status;
}

}  // namespace mail
