// SPDX-License-Identifier: MIT
#pragma once
// A POP3 dialogue over a line link: greeting, STLS when the policy wants it,
// the login, STAT, LIST, UIDL, TOP, RETR, DELE and QUIT. The convenient calls
// judge the server's "+OK"; the low-level ones (SendCommand, ReadStatusLine,
// ReadBody) leave the judging to the caller. Both programs speak POP3 only
// through this class.
//
//     mail::MailConnection connection;
//     mail::Pop3Session pop(connection, {.tls = mail::TlsPolicy::IfOffered});
//     if (auto s = pop.Connect("mail.example.org"); !s) return s.text;
//     if (auto s = pop.Login(user, password); !s) return s.text;
//     mail::MultilineReply head;
//     pop.Top(1, 0, head);
//     pop.Dele(1);
//     pop.Quit();
//
// The password policy of the login: the password (and the user name before
// it) is sent only over TLS, to a server on this machine, or when the user
// allowed it for the account (allowPlainTextPassword); otherwise nothing is
// sent and the login ends with PlainTextPasswordRefused. No text the session
// returns holds the password: the answer to PASS is never passed on beyond
// its status word and a reason of our own, and later replies have every form
// of the password masked (any case, control bytes inside it ignored).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "shared/mail/line_link.h"
#include "shared/mail/mail_connection.h"
#include "shared/mail/multiline_reply.h"
#include "shared/mail/reply_judging.h"

namespace mail {

struct Pop3Options {
    TlsPolicy tls = TlsPolicy::IfOffered;
    // The user's "allow the password without encryption" for this account.
    bool allowPlainTextPassword = false;
    int timeoutMs = DefaultTimeoutMs;
    std::size_t maxLine = DefaultMaxLine;    // status lines and body lines
    std::size_t maxTotal = DefaultMaxTotal;  // one multi-line reply, read in all
};

// The login's text when the policy kept the password back.
inline constexpr std::string_view PlainTextPasswordRefusedText =
    "The password was not sent: the POP3 server offers no encryption (STLS), and sending it in plain "
    "text is not allowed for this account.";

// The step a login ended at.
enum class LoginStep { Policy, User, Pass, Done };

// Commands gathered to go out in one write (a server that offers PIPELINING
// takes them so); their replies are read in order with ReadStatusLine and
// ReadBody.
class Pop3Commands {
public:
    void List(long long message) { Add("LIST " + std::to_string(message)); }
    void Top(long long message, int lines) {
        Add("TOP " + std::to_string(message) + " " + std::to_string(lines));
    }
    const std::string& Bytes() const { return bytes_; }

private:
    void Add(const std::string& command) { bytes_ += command + "\r\n"; }
    std::string bytes_;
};

class Pop3Session {
public:
    explicit Pop3Session(LineLink& link, Pop3Options options = {});
    ~Pop3Session();
    Pop3Session(const Pop3Session&) = delete;
    Pop3Session& operator=(const Pop3Session&) = delete;

    // Connects to "host" or "host:port" (110 by default; TLS at once on 995 or with TlsPolicy::Implicit),
    // reads the greeting and, by the policy, asks CAPA and upgrades with STLS.
    MailStatus Connect(std::string_view serverSetting);
    // USER and PASS under the password policy. A refused USER is
    // UserRefused, a refused PASS PasswordRefused (its reply: the status
    // word and our reason, see ShownPasswordRefusal). `reached` (optional)
    // tells the step where the login ended, so that a caller can tell no
    // reply to USER from no reply to PASS.
    MailStatus Login(const std::string& user, const std::string& password, LoginStep* reached = nullptr);
    // The account's "allow the password without encryption", for the next
    // logins (a worker reads its settings after its session exists).
    void SetAllowPlainTextPassword(bool allow) { options_.allowPlainTextPassword = allow; }
    MailStatus Stat(MaildropSize& size);
    // STAT judged by its "+OK" alone; the reply, as it came, in LastReply().
    MailStatus Stat();
    MailStatus List(std::vector<MessageSize>& messages);
    // "UIDL n": the unique id of message n.
    MailStatus Uidl(long long message, std::string& uid);
    // "UIDL": the unique ids the listing names (at most `keep` bytes of it).
    MailStatus UidlList(std::vector<MessageUid>& uids, std::size_t keep = DefaultMaxBody);
    // The header and the first `lines` lines of the body, read by
    // ReadMultilineReply with at most `keep` bytes kept.
    MailStatus Top(long long message, int lines, MultilineReply& body, std::size_t keep = DefaultMaxBody);
    MailStatus Retr(long long message, MultilineReply& body, std::size_t keep = DefaultMaxBody);
    MailStatus Dele(long long message);
    // Sends QUIT, reads the answer (deletions happen now) and closes. A
    // replyWaitMs of 0 or more waits only that long for the answer: after a
    // failure, where a server that did not answer before will hardly answer
    // now.
    MailStatus Quit(int replyWaitMs = -1);

    // Commands sent without reading their replies.
    MailStatus Send(const Pop3Commands& commands);
    // QUIT without waiting for its answer (a session that changes nothing).
    MailStatus SendQuit() { return SendCommand("QUIT"); }

    // Low level.
    MailStatus SendCommand(std::string_view command);
    // One status line as it came; LastReply() keeps it with the password masked.
    MailStatus ReadStatusLine(std::string& line);
    // Sends a command and reads its status line: Refused unless "+OK".
    MailStatus Command(std::string_view command);
    // The lines of a multi-line answer up to the "." line.
    MailStatus ReadBody(MultilineReply& body, std::size_t keep = DefaultMaxBody);
    MailStatus ReadBody(MultilineReply& body, const MultilineLimits& limits);

    const std::string& Greeting() const { return greeting_; }
    const std::string& LastReply() const { return lastReply_; }
    const std::vector<std::string>& Capabilities() const { return capabilities_; }
    bool IsTls() const { return link_.IsTls(); }
    LineLink& Link() { return link_; }
    const LineLink& Link() const { return link_; }

    void Cancel() { link_.Cancel(); }  // from any thread
    // Ends the connection and forgets the password.
    void Close();

private:
    MailStatus Capa();
    MailStatus Refusal(MailError error, const std::string& what) const;

    LineLink& link_;
    Pop3Options options_;
    std::string greeting_;
    std::string lastReply_;
    std::vector<std::string> capabilities_;
    std::string password_;  // from Login to Close: masked in every reply passed on
};

}  // namespace mail
