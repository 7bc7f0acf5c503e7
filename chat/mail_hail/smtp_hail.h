// SPDX-License-Identifier: MIT
#pragma once
// The SMTP dialogue of a mail hail, as a script over a connection the caller
// owns. The worker resolves and connects (those failures are its own:
// HailEnd::SocketFailed, HostNotResolved, ConnectFailed), then hands the
// connection to RunSmtpHail, which reads the greeting, says who it is, sends
// the hail and QUIT, and tells how it ended.
//
// Two ways:
// - PlainHelo, for a plain server on port 25 without a password: "HELO"
//   with the server's name; a reply counts only when its first four
//   characters are the code and a blank ("250 "), so a multi-line reply to
//   HELO is a refusal. A "220 " reply to HELO is a greeting that came late:
//   HELO is sent once more, and after its "250 " the first HELO's reply is
//   waited for briefly, so that later replies stay in step with a server
//   that answers both HELOs, and a server that dropped the first one (and
//   greeted again) is not waited for in vain.
//
// After a failure the reply to QUIT is waited for only briefly: a server that
// did not answer the text will hardly answer QUIT, and the user is told of
// the failure when the wait ends.
// - Submission, for port 587 or 465 or when an SMTP password is set: EHLO,
//   TLS (already on for 465, else STARTTLS when offered), EHLO again, AUTH
//   PLAIN or LOGIN with the SMTP address and password when the server offers
//   AUTH, never over an unencrypted connection. Replies count by the code of
//   their last line, so multi-line replies are normal here.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "chat/hail/hail_failures.h"

namespace chat {

enum class SmtpWay { PlainHelo, Submission };

inline constexpr int SmtpPort = 25;
// The wait for a reply that may not come (see above).
inline constexpr int BriefReplyWaitMs = 3000;
inline constexpr int SubmissionPort = 587;
inline constexpr int SubmissionTlsPort = 465;  // TLS from the first byte

SmtpWay ChooseSmtpWay(int port, bool smtpPasswordSet);

// "host" or "host:port" ("[v6]" or "[v6]:port"); none when the port is not a
// number from 1 to 65535 or the host is empty.
struct ServerSetting {
    std::string host;
    int port = SmtpPort;
    bool operator==(const ServerSetting&) const = default;
};
std::optional<ServerSetting> ReadServerSetting(std::string_view setting, int defaultPort);

// One complete reply as the connection read it: every line up to the last,
// whose code is followed by a blank, each with its CR LF.
enum class ReplyStatus { Ok, Closed, Failed };
struct SmtpReply {
    ReplyStatus status = ReplyStatus::Failed;
    std::string text;
};

// What the dialogue needs from a connection. The transport's adapter makes
// one from a real connection; tests use a scripted server.
class SmtpLink {
public:
    virtual ~SmtpLink() = default;
    // Sends all bytes; false when the connection broke.
    virtual bool Send(std::string_view bytes) = 0;
    // Waits for and reads one complete reply (bounded by a time-out).
    virtual SmtpReply Receive() = 0;
    // The same, waiting at most BriefReplyWaitMs, for a reply that may
    // never come. A time-out is ReplyStatus::Failed.
    virtual SmtpReply ReceiveBriefly() = 0;
    // Starts TLS and verifies the server's certificate and name. Returns an
    // empty text on success, else the reason to show.
    virtual std::string StartTls() = 0;
    // The connection is encrypted (from the first byte on port 465, or after StartTls).
    virtual bool Secure() const = 0;
};

struct SmtpHailPlan {
    SmtpWay way = SmtpWay::PlainHelo;
    std::string serverName;  // the host part of SmtpServer: the plain way's HELO
    std::string ehloName;    // the submission way's EHLO: our own name or address literal
    std::string sender;      // SmtpAddress
    std::string recipient;   // the record's address
    std::string password;    // SmtpPassword; only ever sent encrypted
};

struct SmtpHailEffects {
    std::function<void(std::string_view title)> setTitle;
    // The hail text, composed when the server has accepted DATA (the local
    // address is taken at that moment). Ends with ".\r\n".
    std::function<std::string()> composeText;
};

// The submission way's EHLO name: the local address as an address literal
// ("[10.0.0.5]"), "[127.0.0.1]" when there is none.
std::string EhloNameFor(std::string_view localAddress);

// The command lines, each ending with CR LF.
std::string HeloLine(std::string_view serverName);
std::string EhloLine(std::string_view ownName);
std::string MailFromLine(std::string_view sender);
std::string RcptToLine(std::string_view recipient);
inline constexpr std::string_view DataLine = "DATA\r\n";
inline constexpr std::string_view QuitLine = "QUIT\r\n";
inline constexpr std::string_view StartTlsLine = "STARTTLS\r\n";
// "AUTH PLAIN " + base64(NUL user NUL password).
std::string AuthPlainLine(std::string_view user, std::string_view password);
inline constexpr std::string_view AuthLoginLine = "AUTH LOGIN\r\n";
std::string Base64Line(std::string_view text);

// The plain way's rule: at least 4 characters, the first three the code and
// the fourth a blank.
bool IsPositivePlain(std::string_view reply, std::string_view code);
// The code of the reply's last line (three digits followed by a blank or the
// line end), or -1.
int FinalReplyCode(std::string_view reply);

// What an EHLO reply offers.
struct EhloOffer {
    bool startTls = false;
    bool auth = false;
    bool authPlain = false;
    bool authLogin = false;
};
EhloOffer ReadEhloOffer(std::string_view ehloReply);

enum class SubmissionStep { StartTls, AuthPlain, AuthLogin, AuthInClear, NoLoginMethod, Send };
// The next step after an EHLO: TLS when offered and not yet on; a login when
// a password is set and AUTH is offered (refused while unencrypted); else send.
SubmissionStep NextSubmissionStep(const EhloOffer& offer, bool secure, bool passwordSet);

// A usable e-mail address: "local@domain", both parts non-empty, at most 259
// characters, no blank, control character or any of  < > ( ) , ; : " \ ,
// and not beginning with "-". Anything else could change the SMTP command or
// the sendmail arguments it goes into.
bool IsProperMailAddress(std::string_view address);
// ImproperSender or ImproperRecipient when one of the two is not usable. The
// worker asks before it connects; RunSmtpHail asks again and then only says QUIT.
std::optional<HailEnd> CheckHailAddresses(std::string_view sender, std::string_view recipient);

HailOutcome RunSmtpHail(SmtpLink& link, const SmtpHailPlan& plan, const SmtpHailEffects& effects);

}  // namespace chat
