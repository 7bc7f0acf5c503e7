// SPDX-License-Identifier: MIT
#include "chat/mail_hail/smtp_hail.h"

#include <cctype>
#include <vector>

#include "shared/mail/mail_text.h"

namespace chat {
namespace {

// Holds the client side of the SMTP dialogue for one hail, with the functions that build its
// lines, read its replies and check its inputs. RunSmtpHail runs a Dialogue: greeting, hello with
// TLS and login where needed, sender, recipient, DATA, text and QUIT. Each command waits for its
// reply before the next is sent, and the first refusal decides the HailEnd. The plan's way selects
// both the form of the hello and how replies are judged.
constexpr std::string_view Crlf = "\r\n";

std::string Upper(std::string_view text) {
    std::string upper(text);
    // The cast matters because std::toupper is undefined for negative values, which a plain char
    // may hold.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

bool AllDigits(std::string_view text) {
    // Without this an empty text would pass, and a server setting like "host:" would reach
    // std::stoi with nothing to convert.
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// The lines of a reply without their line ends.
std::vector<std::string_view> Lines(std::string_view reply) {
    // The views point into the reply, which must outlive them. A line end at the very end adds no
    // empty line: "250-a\r\n250 b\r\n" gives exactly two.
    std::vector<std::string_view> lines;
    while (!reply.empty()) {
        const auto end = reply.find('\n');
        std::string_view line = reply.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        reply.remove_prefix(end + 1);
    }
    return lines;
}

// Keeps references only, so the link, plan and effects must last until Run returns. The methods
// that return an optional outcome use an empty one for "go on".
class Dialogue {
public:
    Dialogue(SmtpLink& link, const SmtpHailPlan& plan, const SmtpHailEffects& effects)
        : link_(link), plan_(plan), effects_(effects) {}

    HailOutcome Run() {
        // Both addresses are put into the commands as they are, so a line break or an angle
        // bracket in one would change the command. This check keeps them out for callers that come
        // straight to RunSmtpHail.
        if (auto bad = CheckHailAddresses(plan_.sender, plan_.recipient)) return Fail(*bad, {});
        const SmtpReply greeting = link_.Receive();
        // Only the arrival of a greeting counts here; its code is not looked at.
        if (greeting.status != ReplyStatus::Ok) return {HailEnd::GreetingFailed, {}, 0, false};
        if (auto failed = plan_.way == SmtpWay::PlainHelo ? PlainHello() : SubmissionHello()) return *failed;

        SmtpReply reply = Exchange(MailFromLine(plan_.sender));
        if (!Positive(reply, "250")) return Fail(HailEnd::MailFromRefused, reply);
        const bool sent = link_.Send(RcptToLine(plan_.recipient));
        // Set between sending and receiving, so the title is already there while the server takes
        // its time over the recipient.
        if (effects_.setTitle) effects_.setTitle(SendingToServerTitle);
        // A failed send becomes an empty reply, which no code matches, and so ends as
        // RcptToRefused on the next line.
        reply = sent ? link_.Receive() : SmtpReply{ReplyStatus::Closed, {}};
        if (!Positive(reply, "250")) return Fail(HailEnd::RcptToRefused, reply);

        HailOutcome outcome;
        reply = Exchange(DataLine);
        if (!Positive(reply, "354")) {
            outcome = {HailEnd::DataRefused, reply.text, 0, false};
        } else {
            // Composed only once the server has answered 354, so a refused DATA never asks for the
            // text. Exchange adds nothing to it, so the composed text must bring its own closing
            // line with the dot.
            const std::string text = effects_.composeText ? effects_.composeText() : std::string();
            reply = Exchange(text);
            outcome.end = Positive(reply, "250") ? HailEnd::Sent : HailEnd::TextRefused;
            if (outcome.end != HailEnd::Sent) outcome.reply = reply.text;
        }
        const bool failed = outcome.end != HailEnd::Sent;
        // After a failure the outcome is already settled, so the answer to QUIT gets only the
        // brief wait; after a sent hail it gets the full one.
        const SmtpReply quit = !link_.Send(QuitLine) ? SmtpReply{ReplyStatus::Closed, {}}
                               : failed              ? link_.ReceiveBriefly()
                                                     : link_.Receive();
        // Any text at all counts as an answer, whatever its code, and it does not change the end
        // decided above.
        outcome.quitAnswered = quit.status == ReplyStatus::Ok && !quit.text.empty();
        return outcome;
    }

private:
    SmtpReply Exchange(std::string_view line) {
        // Reporting a failed send as an empty, closed reply lets callers test only for the
        // expected code.
        if (!link_.Send(line)) return {ReplyStatus::Closed, {}};
        return link_.Receive();
    }

    bool Positive(const SmtpReply& reply, std::string_view code) const {
        // The plain way looks at the start of the first line, the other at the last line.
        // "250-a\r\n250 b\r\n" is therefore refused for 250 in the plain way and accepted in
        // submission.
        if (plan_.way == SmtpWay::PlainHelo) return IsPositivePlain(reply.text, code);
        return FinalReplyCode(reply.text) == std::stoi(std::string(code));
    }

    HailOutcome Fail(HailEnd end, const SmtpReply& reply) {
        // The server's answer is not waited for, and a failed send makes no difference, because
        // the outcome is already known.
        link_.Send(QuitLine);
        return {end, reply.text, 0, false};
    }

    std::optional<HailOutcome> PlainHello() {
        const std::string helo = HeloLine(plan_.serverName);
        SmtpReply reply = Exchange(helo);
        if (Positive(reply, "250")) return std::nullopt;
        if (!Positive(reply, "220")) return Fail(HailEnd::HeloRefused, reply);
        // The greeting came late and was read as the reply to HELO. Either
        // that HELO's reply is still to come, or the server dropped it and
        // greeted again: its reply is waited for only briefly.
        reply = Exchange(helo);
        if (!Positive(reply, "250")) return Fail(HailEnd::HeloRefusedAgain, reply);
        // Takes the possible second 250 off the link. Left unread, it would pass for the reply to
        // MAIL FROM and shift every later reply by one.
        reply = link_.ReceiveBriefly();
        // No reply within the brief wait is fine: it is the case where the server dropped the
        // first HELO.
        if (reply.status == ReplyStatus::Ok && !Positive(reply, "250"))
            return Fail(HailEnd::HeloRefusedAgain, reply);
        return std::nullopt;
    }

    std::optional<HailOutcome> SubmissionHello() {
        const std::string ehlo = EhloLine(plan_.ehloName);
        SmtpReply reply = Exchange(ehlo);
        if (!Positive(reply, "250")) return Fail(HailEnd::HeloRefused, reply);
        EhloOffer offer = ReadEhloOffer(reply.text);
        bool tlsTried = false;
        for (;;) {
            switch (NextSubmissionStep(offer, link_.Secure(), !plan_.password.empty())) {
                case SubmissionStep::StartTls: {
                    // Getting here twice means that the link still does not count as secure after
                    // a handshake without error, while the server offers STARTTLS again. The flag
                    // turns what would be an endless loop into a failure.
                    if (tlsTried)
                        return Fail(HailEnd::TlsFailed, {ReplyStatus::Ok, std::string(TlsNotStartedText)});
                    tlsTried = true;
                    reply = Exchange(StartTlsLine);
                    if (!Positive(reply, "220")) return Fail(HailEnd::TlsFailed, reply);
                    const std::string reason = link_.StartTls();
                    // The connection is in no state for a QUIT after a failed handshake.
                    if (!reason.empty()) return HailOutcome{HailEnd::TlsFailed, reason, 0, false};
                    // The offer made before the handshake no longer counts, and many servers offer
                    // AUTH only under TLS, so EHLO is sent again and the next step is chosen from
                    // the new offer.
                    reply = Exchange(ehlo);
                    if (!Positive(reply, "250")) return Fail(HailEnd::HeloRefused, reply);
                    offer = ReadEhloOffer(reply.text);
                    break;
                }
                case SubmissionStep::AuthInClear:
                    return Fail(HailEnd::AuthInClear, {});
                case SubmissionStep::NoLoginMethod:
                    return Fail(HailEnd::NoLoginMethod, {});
                case SubmissionStep::AuthPlain:
                    reply = Exchange(AuthPlainLine(plan_.sender, plan_.password));
                    if (!Positive(reply, "235")) return Fail(HailEnd::LoginRefused, reply);
                    return std::nullopt;
                case SubmissionStep::AuthLogin:
                    reply = Exchange(AuthLoginLine);
                    // Each part is sent only after a 334. If the user name is refused, the
                    // password stays unsent and that refusal falls through to the 235 test, which
                    // reports it.
                    if (Positive(reply, "334")) reply = Exchange(Base64Line(plan_.sender));
                    if (Positive(reply, "334")) reply = Exchange(Base64Line(plan_.password));
                    if (!Positive(reply, "235")) return Fail(HailEnd::LoginRefused, reply);
                    return std::nullopt;
                case SubmissionStep::Send:
                    return std::nullopt;
            }
        }
    }

    SmtpLink& link_;
    const SmtpHailPlan& plan_;
    const SmtpHailEffects& effects_;
};

}  // namespace

SmtpWay ChooseSmtpWay(int port, bool smtpPasswordSet) {
    // A password forces submission even on port 25, because the plain way has no login.
    if (port == SubmissionPort || port == SubmissionTlsPort || smtpPasswordSet) return SmtpWay::Submission;
    return SmtpWay::PlainHelo;
}

std::optional<ServerSetting> ReadServerSetting(std::string_view setting, int defaultPort) {
    ServerSetting result;
    result.port = defaultPort;
    std::string_view portText;
    bool hasPort = false;
    if (setting.starts_with('[')) {
        const auto close = setting.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        // "[::1]:25" gives the host "::1" and the port text "25". Without anything behind the
        // bracket the default port stays, and anything other than a colon there is refused.
        result.host = std::string(setting.substr(1, close - 1));
        const std::string_view rest = setting.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return std::nullopt;
            portText = rest.substr(1);
            hasPort = true;
        }
    } else {
        const auto colon = setting.find(':');
        // Only a single colon separates a port. With two or more, as in "::1", the whole setting
        // is the host and the default port stays.
        if (colon != std::string_view::npos && setting.find(':', colon + 1) == std::string_view::npos) {
            result.host = std::string(setting.substr(0, colon));
            portText = setting.substr(colon + 1);
            hasPort = true;
        } else {
            result.host = std::string(setting);  // a name, or an IPv6 address without brackets
        }
    }
    if (result.host.empty()) return std::nullopt;
    if (hasPort) {
        // At most five digits keep std::stoi within range; the test below then refuses 0 and
        // values such as 65536.
        if (!AllDigits(portText) || portText.size() > 5) return std::nullopt;
        result.port = std::stoi(std::string(portText));
        if (result.port < 1 || result.port > 65535) return std::nullopt;
    }
    return result;
}

std::string EhloNameFor(std::string_view localAddress) {
    // Anything other than digits and dots falls back to the loopback literal, so no stray
    // character reaches the EHLO line. An empty address passes this loop and is caught after it.
    for (char c : localAddress)
        if (c != '.' && (c < '0' || c > '9')) return "[127.0.0.1]";
    if (localAddress.empty()) return "[127.0.0.1]";
    return "[" + std::string(localAddress) + "]";
}

std::string HeloLine(std::string_view serverName) {
    return "HELO " + std::string(serverName) + std::string(Crlf);
}
std::string EhloLine(std::string_view ownName) { return "EHLO " + std::string(ownName) + std::string(Crlf); }
std::string MailFromLine(std::string_view sender) { return "MAIL FROM:<" + std::string(sender) + ">\r\n"; }
std::string RcptToLine(std::string_view recipient) { return "RCPT TO:<" + std::string(recipient) + ">\r\n"; }

std::string AuthPlainLine(std::string_view user, std::string_view password) {
    std::string credentials;
    // The zero bytes are appended as single characters, since a string literal would end at them.
    // PLAIN expects an identity, here left empty, then the user and the password, each behind a
    // zero byte.
    credentials += '\0';
    credentials += user;
    credentials += '\0';
    credentials += password;
    return "AUTH PLAIN " + mail::Base64(credentials) + std::string(Crlf);
}

std::string Base64Line(std::string_view text) { return mail::Base64(text) + std::string(Crlf); }

bool IsPositivePlain(std::string_view reply, std::string_view code) {
    // The blank is required: "250 ok" matches 250, while "250-ok" and a bare "250" do not.
    return reply.size() >= 4 && reply.substr(0, 3) == code && reply[3] == ' ';
}

int FinalReplyCode(std::string_view reply) {
    const auto lines = Lines(reply);
    // The value -1 equals no reply code, so an empty or malformed reply is never taken as
    // positive.
    if (lines.empty()) return -1;
    std::string_view last = lines.back();
    if (last.empty() && lines.size() >= 2) last = lines[lines.size() - 2];  // the text ended with CR LF
    if (last.size() < 3 || !AllDigits(last.substr(0, 3))) return -1;
    // A hyphen here means that the reply broke off before its last line. A bare three-digit code
    // is accepted.
    if (last.size() > 3 && last[3] != ' ') return -1;
    return std::stoi(std::string(last.substr(0, 3)));
}

EhloOffer ReadEhloOffer(std::string_view ehloReply) {
    EhloOffer offer;
    const auto lines = Lines(ehloReply);
    // The first line names the server; each further one is a keyword and its parameters.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        // Four characters are the code and its separator, so a shorter line has no keyword. The
        // rest is put in upper case because keywords may come in either case.
        if (lines[i].size() < 5) continue;
        const std::string words = Upper(lines[i].substr(4));
        if (words == "STARTTLS") offer.startTls = true;
        if (words.starts_with("AUTH ") || words.starts_with("AUTH=")) {
            // Set even if neither known mechanism follows, so that NextSubmissionStep can answer
            // NoLoginMethod instead of sending without a login.
            offer.auth = true;
            // Both spellings are five characters long, so "AUTH=LOGIN PLAIN" and "AUTH LOGIN
            // PLAIN" leave the same list "LOGIN PLAIN".
            std::string_view rest = std::string_view(words).substr(5);
            while (!rest.empty()) {
                const auto blank = rest.find(' ');
                const std::string_view mechanism = rest.substr(0, blank);
                if (mechanism == "PLAIN") offer.authPlain = true;
                if (mechanism == "LOGIN") offer.authLogin = true;
                if (blank == std::string_view::npos) break;
                rest.remove_prefix(blank + 1);
            }
        }
    }
    return offer;
}

SubmissionStep NextSubmissionStep(const EhloOffer& offer, bool secure, bool passwordSet) {
    // TLS comes before any thought of a login: an unsecured link offered STARTTLS and AUTH PLAIN
    // gives StartTls first, and AuthPlain once it is secure and the offer has been read again.
    if (!secure && offer.startTls) return SubmissionStep::StartTls;
    // Without a password or without an AUTH offer the hail goes out with no login, even on an
    // unsecured link.
    if (!passwordSet || !offer.auth) return SubmissionStep::Send;
    // Stands before the choice of mechanism, so a password is not sent over an unsecured link.
    if (!secure) return SubmissionStep::AuthInClear;
    if (offer.authPlain) return SubmissionStep::AuthPlain;
    if (offer.authLogin) return SubmissionStep::AuthLogin;
    return SubmissionStep::NoLoginMethod;
}

bool IsProperMailAddress(std::string_view address) {
    if (address.empty() || address.size() > 259 || address.front() == '-') return false;
    for (char c : address) {
        // As a signed char, a byte from 0x80 up would be negative and fail the next test.
        // Unsigned, such bytes pass, while blanks, CR, LF and other control characters are
        // refused.
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7f) return false;
        if (std::string_view("<>(),;:\"\\").find(c) != std::string_view::npos) return false;
    }
    const auto at = address.rfind('@');
    // The last "@" needs at least one character on each side: "a@b" passes, "@b" and "a@" do not.
    return at != std::string_view::npos && at > 0 && at + 1 < address.size();
}

std::optional<HailEnd> CheckHailAddresses(std::string_view sender, std::string_view recipient) {
    // The sender is checked first, so if both are improper the sender is the one reported.
    if (!IsProperMailAddress(sender)) return HailEnd::ImproperSender;
    if (!IsProperMailAddress(recipient)) return HailEnd::ImproperRecipient;
    return std::nullopt;
}

HailOutcome RunSmtpHail(SmtpLink& link, const SmtpHailPlan& plan, const SmtpHailEffects& effects) {
    return Dialogue(link, plan, effects).Run();
}

}  // namespace chat
