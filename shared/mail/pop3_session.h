// SPDX-License-Identifier: MIT
#pragma once
// A POP3 dialogue: greeting, STLS when the policy wants it, USER/PASS, STAT,
// LIST, TOP, RETR, DELE and QUIT. The convenient calls judge the server's
// "+OK"; the low-level ones (SendCommand, ReadStatusLine, ReadBody) leave the
// judging to the caller. Status lines are kept in LastReply() as the server
// sent them.
//
//     mail::Pop3Session pop({.tls = mail::TlsPolicy::IfOffered});
//     if (auto s = pop.Connect("mail.example.org"); !s) return s.text;
//     if (auto s = pop.Login(user, password); !s) return s.text;
//     std::string head;
//     pop.Top(1, 0, head);
//     pop.Dele(1);
//     pop.Quit();

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "shared/mail/mail_connection.h"
#include "shared/mail/reply_judging.h"

namespace mail {

struct Pop3Options {
    TlsPolicy tls = TlsPolicy::IfOffered;
    // USER/PASS over a connection without TLS only when the caller says so.
    bool allowPlainTextPassword = false;
    int timeoutMs = DefaultTimeoutMs;
    std::size_t maxLine = DefaultMaxLine;  // status lines and body lines
};

inline constexpr std::size_t DefaultMaxBody = 1024 * 1024;

class Pop3Session {
public:
    explicit Pop3Session(Pop3Options options = {});

    // Connects to "host" or "host:port" (110 by default; TLS at once on 995 or with TlsPolicy::Implicit),
    // reads the greeting and, by the policy, asks CAPA and upgrades with STLS.
    MailStatus Connect(std::string_view serverSetting);
    MailStatus Login(const std::string& user, const std::string& password);
    MailStatus Stat(MaildropSize& size);
    MailStatus List(std::vector<MessageSize>& messages);
    // The header and the first `lines` lines of the body, dot-unstuffed, each
    // line ended by CR LF. At most `maxBytes` are kept; `cut` (optional)
    // tells whether anything was dropped.
    MailStatus Top(long long message, int lines, std::string& text, std::size_t maxBytes = DefaultMaxBody,
                   bool* cut = nullptr);
    MailStatus Retr(long long message, std::string& text, std::size_t maxBytes = DefaultMaxBody,
                    bool* cut = nullptr);
    MailStatus Dele(long long message);
    // Sends QUIT, reads the answer (deletions happen now) and closes.
    MailStatus Quit();

    // Low level.
    MailStatus SendCommand(std::string_view command);
    MailStatus ReadStatusLine(std::string& line);
    // Sends a command and reads its status line: Refused unless "+OK".
    MailStatus Command(std::string_view command);
    // The lines of a multi-line answer up to the "." line.
    MailStatus ReadBody(std::string& text, std::size_t maxBytes, bool* cut = nullptr);

    const std::string& Greeting() const { return greeting_; }
    const std::string& LastReply() const { return lastReply_; }
    const std::vector<std::string>& Capabilities() const { return capabilities_; }
    bool IsTls() const { return connection_.IsTls(); }
    MailConnection& Connection() { return connection_; }

    void Cancel() { connection_.Cancel(); }  // from any thread
    void Close() { connection_.Close(); }

private:
    MailStatus Capa();
    MailStatus Refusal(MailError error, const std::string& what) const;

    Pop3Options options_;
    MailConnection connection_;
    std::string greeting_;
    std::string lastReply_;
    std::vector<std::string> capabilities_;
    std::string password_;  // only while Login runs: kept out of every text
};

}  // namespace mail
