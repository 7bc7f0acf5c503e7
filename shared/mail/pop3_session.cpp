// SPDX-License-Identifier: MIT
#include "shared/mail/pop3_session.h"

#include "shared/mail/mail_text.h"

namespace mail {

// Runs a POP3 dialogue over a borrowed LineLink, which must outlive the session. Connect comes
// first, then Login, then the mailbox commands, and Quit last. Most commands go through Command,
// which sends a line, reads the status line and leaves it in lastReply_ with the password masked;
// multi-line answers are then read by ReadBody. The password is held from Login until the session
// closes, reconnects or is destroyed, so that later replies can be masked.
Pop3Session::Pop3Session(LineLink& link, Pop3Options options) : link_(link), options_(options) {
    link_.SetTimeout(options_.timeoutMs);
    link_.SetMaxLine(options_.maxLine);
}

Pop3Session::~Pop3Session() { Cleanse(password_); }

// Wipes the password as well, so nothing of it stays in password_ once the link is closed.
void Pop3Session::Close() {
    link_.Close();
    Cleanse(password_);
}

// Quotes lastReply_, so it has to be called before another command replaces that reply.
MailStatus Pop3Session::Refusal(MailError error, const std::string& what) const {
    return MailStatus::Fail(error, what + " The server answered: " + lastReply_, lastReply_);
}

MailStatus Pop3Session::SendCommand(std::string_view command) { return link_.SendLine(command); }

// `line` receives the reply as the server sent it; only the copy in lastReply_ is masked. A failed
// read leaves lastReply_ as it was.
MailStatus Pop3Session::ReadStatusLine(std::string& line) {
    MailStatus status = link_.ReadLine(line);
    if (status) lastReply_ = WithoutSecret(line, password_);
    return status;
}

// Returns Ok only for a positive reply. For a command with a multi-line answer the caller must
// read the body next, or its lines would be taken for the reply to the following command.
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

MailStatus Pop3Session::ReadBody(MultilineReply& body, std::size_t keep) {
    return ReadMultilineReply(link_, {options_.maxLine, keep, options_.maxTotal}, body);
}

MailStatus Pop3Session::ReadBody(MultilineReply& body, const MultilineLimits& limits) {
    return ReadMultilineReply(link_, limits, body);
}

MailStatus Pop3Session::Capa() {
    // Cleared first, so a server that refuses CAPA ends up with an empty list and not with the one
    // from before STLS.
    capabilities_.clear();
    if (MailStatus sent = SendCommand("CAPA"); !sent) return sent;
    std::string line;
    if (MailStatus read = ReadStatusLine(line); !read) return read;
    if (!IsPop3Positive(line)) return MailStatus::Ok();  // an old server without CAPA
    MultilineReply body;
    if (MailStatus read = ReadBody(body, 64 * 1024); !read) return read;
    capabilities_ = SplitLines(body.text);
    return MailStatus::Ok();
}

// A setting that cannot be parsed returns before anything is changed. Otherwise the state of the
// last session is cleared, the link is opened and the greeting is read, with TLS started before
// the greeting or through STLS after it.
MailStatus Pop3Session::Connect(std::string_view serverSetting) {
    const auto server = ParseServerAddress(serverSetting, Pop3DefaultPort);
    if (!server) {
        return MailStatus::Fail(MailError::BadServerName, "The POP3 server \"" + std::string(serverSetting) +
                                                              "\" is not a host or host:port.");
    }
    Cleanse(password_);
    greeting_.clear();
    lastReply_.clear();
    capabilities_.clear();
    if (MailStatus connected = link_.Connect(*server); !connected) return connected;
    // On such a port the server's greeting already comes encrypted, so the handshake has to
    // precede the first read.
    if (StartsWithTls(options_.tls, server->port)) {
        if (MailStatus tls = link_.StartTls(); !tls) return tls;
    }
    if (MailStatus read = ReadStatusLine(greeting_); !read) return read;
    if (!IsPop3Positive(greeting_)) {
        // Built before Close, while lastReply_ still holds what the server said.
        MailStatus refused = Refusal(MailError::Refused, "The POP3 server did not greet.");
        link_.Close();
        return refused;
    }
    // CAPA is not asked on this path, so capabilities_ stays empty.
    if (options_.tls == TlsPolicy::Never || link_.IsTls()) return MailStatus::Ok();

    if (MailStatus capa = Capa(); !capa) return capa;
    if (!HasCapability(capabilities_, "STLS")) {
        // The connection goes on in plain text; Login still decides whether a password may cross
        // it.
        if (options_.tls == TlsPolicy::IfOffered) return MailStatus::Ok();
        link_.Close();
        return MailStatus::Fail(
            MailError::TlsNotOffered,
            "The POP3 server " + server->host + " does not offer an encrypted connection (STLS).");
    }
    // Its positive reply is the server's go-ahead, and the next bytes from this side must be the
    // TLS handshake.
    if (MailStatus stls = Command("STLS"); !stls) {
        link_.Close();
        return stls;
    }
    if (MailStatus tls = link_.StartTls(); !tls) return tls;
    // What the server offers may change once the connection is encrypted.
    return Capa();
}

// Sends USER and then PASS. `reached` may be null; otherwise it holds the step that was under way
// when Login returned, with Done only after a positive answer to PASS.
MailStatus Pop3Session::Login(const std::string& user, const std::string& password, LoginStep* reached) {
    LoginStep ignored;
    LoginStep& step = reached != nullptr ? *reached : ignored;
    step = LoginStep::Policy;
    // The password may go out if one of three things holds: TLS is on, the server is on this
    // machine, or the options allow plain text. The check precedes USER, so a refusal here sends
    // nothing.
    if (!link_.IsTls() && !link_.IsLoopback() && !options_.allowPlainTextPassword) {
        return MailStatus::Fail(MailError::PlainTextPasswordRefused,
                                std::string(PlainTextPasswordRefusedText));
    }
    step = LoginStep::User;
    if (MailStatus sent = Command("USER " + user); !sent) {
        // Only a negative answer becomes UserRefused. A time-out or a closed connection keeps its
        // own code.
        if (sent.error == MailError::Refused) {
            return Refusal(MailError::UserRefused, "The POP3 server refused the user name.");
        }
        return sent;
    }
    step = LoginStep::Pass;
    Cleanse(password_);
    // Kept so that replies read from now on can be masked.
    password_ = password;
    std::string command = "PASS " + password;
    MailStatus sent = SendCommand(command);
    // Wiped before the send result is looked at, so a failed send leaves no copy in `command`
    // either.
    Cleanse(command);
    if (!sent) return sent;
    std::string line;
    // Read from the link directly, because ReadStatusLine would put the server's wording of a
    // refusal into lastReply_.
    if (MailStatus read = link_.ReadLine(line); !read) return read;
    if (!IsPop3Positive(line)) {
        // What the server says here is never passed on: it may hold the
        // password in any case, split by control bytes, or encoded.
        lastReply_ = ShownPasswordRefusal(line);
        Cleanse(line);
        return Refusal(MailError::PasswordRefused, "The POP3 server refused the password.");
    }
    lastReply_ = WithoutSecret(line, password_);
    step = LoginStep::Done;
    return MailStatus::Ok();
}

MailStatus Pop3Session::Stat(MaildropSize& size) {
    if (MailStatus status = Command("STAT"); !status) return status;
    const auto parsed = ParseStatReply(lastReply_);
    if (!parsed) return Refusal(MailError::MalformedReply, "The answer to STAT has no message count.");
    size = *parsed;
    return MailStatus::Ok();
}

MailStatus Pop3Session::Stat() { return Command("STAT"); }

// Sends a batch without reading any answer. The caller must read the replies, in order, before
// using a method that expects its own.
MailStatus Pop3Session::Send(const Pop3Commands& commands) { return link_.SendRaw(commands.Bytes()); }

MailStatus Pop3Session::UidlList(std::vector<MessageUid>& uids, std::size_t keep) {
    uids.clear();
    if (MailStatus status = Command("UIDL"); !status) return status;
    MultilineReply body;
    if (MailStatus read = ReadBody(body, keep); !read) return read;
    // Lines that do not parse are skipped, so one odd line does not lose the rest of the list.
    for (const std::string& line : SplitLines(body.text)) {
        if (auto entry = ParseUidlLine(line)) uids.push_back(std::move(*entry));
    }
    return MailStatus::Ok();
}

MailStatus Pop3Session::List(std::vector<MessageSize>& messages) {
    messages.clear();
    if (MailStatus status = Command("LIST"); !status) return status;
    MultilineReply body;
    if (MailStatus read = ReadBody(body); !read) return read;
    for (const std::string& line : SplitLines(body.text)) {
        if (const auto entry = ParseListLine(line)) messages.push_back(*entry);
    }
    return MailStatus::Ok();
}

MailStatus Pop3Session::Uidl(long long message, std::string& uid) {
    uid.clear();
    if (MailStatus status = Command("UIDL " + std::to_string(message)); !status) return status;
    const auto parsed = ParseUidlLine(lastReply_);
    // The number must be the one asked for, so an answer about another message is not taken for
    // this one.
    if (!parsed || parsed->number != message)
        return Refusal(MailError::MalformedReply, "The answer to UIDL names no message id.");
    uid = parsed->uid;
    return MailStatus::Ok();
}

MailStatus Pop3Session::Top(long long message, int lines, MultilineReply& body, std::size_t keep) {
    body = {};
    if (MailStatus status = Command("TOP " + std::to_string(message) + " " + std::to_string(lines)); !status)
        return status;
    return ReadBody(body, keep);
}

MailStatus Pop3Session::Retr(long long message, MultilineReply& body, std::size_t keep) {
    // Emptied first, so a refused RETR leaves no text of an earlier message.
    body = {};
    if (MailStatus status = Command("RETR " + std::to_string(message)); !status) return status;
    return ReadBody(body, keep);
}

// In POP3 this only marks the message; the server removes it after a successful QUIT, so a dropped
// connection deletes nothing.
MailStatus Pop3Session::Dele(long long message) { return Command("DELE " + std::to_string(message)); }

MailStatus Pop3Session::Quit(int replyWaitMs) {
    MailStatus status;
    {
        // A negative replyWaitMs means the link's own time-out. The block ends the brief wait
        // before Close runs.
        const BriefWait brief(link_, replyWaitMs >= 0 ? replyWaitMs : link_.Timeout());
        status = Command("QUIT");
    }
    // Closes whatever the server answered; the caller still gets the outcome of QUIT.
    Close();
    return status;
}

}  // namespace mail
