// SPDX-License-Identifier: MIT
#pragma once
// Everything the mail hail sender shows: the title-bar texts of its progress,
// and for every way a hail can end the message box, the notice and the state
// of the Hail button. Both ways of sending (SMTP and the system's sendmail)
// end in a HailOutcome; HailReportFor turns it into what the user sees, so
// the texts live here and nowhere else.

#include <optional>
#include <string>
#include <string_view>

#include "chat/notice/notice_code.h"

namespace chat {

// Title-bar texts, in order of progress.
inline constexpr std::string_view InitiatingHailTitle = "Initiating Hail message.";
inline constexpr std::string_view QueryingDataTitle = "Querying data .....";  // sendmail
inline constexpr std::string_view AttemptingSendTitle =
    "Attempting to send Hailing message .....";                                              // sendmail
inline constexpr std::string_view ConnectingTitle = "Connecting with mail server.";          // SMTP
inline constexpr std::string_view SendingToServerTitle = "Sending Hail message to server.";  // SMTP

inline constexpr std::string_view AttentionTitle = "Attention!";
// Messages of the error-code boxes (titled "Error! " + message, the number as text).
inline constexpr std::string_view SocketErrorMessage = "Can't open socket! Error code : ";
inline constexpr std::string_view HostNameErrorMessage = "Can't get host name! Error code : ";
inline constexpr std::string_view ConnectErrorMessage = "Cannot connect to port! Error code : ";
inline constexpr std::string_view ConnectErrorText = "Connect error!";
inline constexpr std::string_view ServerError1Title = "Attention! Server error #1!";
inline constexpr std::string_view ServerError2Title = "Attention! Server error #2!";
inline constexpr std::string_view ServerError3Title = "Attention! Server error #3!";
inline constexpr std::string_view ServerError4Title = "Attention! Server error #4!";
inline constexpr std::string_view ServerError5Title = "Attention! Server error #5!";
// Shown instead of a server reply when none arrived.
inline constexpr std::string_view NoReplyText = "No reply from the mail server.";
inline constexpr std::string_view ImproperSenderText = "Improper or NO setting for the SMTP e-mail address.";
inline constexpr std::string_view ImproperRecipientText =
    "Improper e-mail address in this hailing list record.";
inline constexpr std::string_view SecureConnectionTitle =
    "Attention! No secure connection to the mail server!";
inline constexpr std::string_view TlsNotStartedText = "The connection stayed unencrypted after STARTTLS.";
inline constexpr std::string_view LoginRefusedTitle = "Attention! The mail server refused the login!";
inline constexpr std::string_view AuthInClearText =
    "The mail server wants a login but offers no encryption. The password is not sent in plain text.";
inline constexpr std::string_view NoLoginMethodText =
    "The mail server offers no login method this program knows (PLAIN or LOGIN).";
inline constexpr std::string_view SendmailNotStartedText = "Could not start /usr/sbin/sendmail!";

// How a hail ended.
enum class HailEnd {
    Sent,                // the server took the text, or sendmail ended with status 0
    ImproperSender,      // SmtpAddress empty or unusable as an address
    ImproperRecipient,   // the record's address unusable as an address
    SocketFailed,        // errorNumber
    HostNotResolved,     // errorNumber
    ConnectFailed,       // errorNumber
    GreetingFailed,      // nothing could be read before the greeting's line end
    HeloRefusedAgain,    // server error #1: refused after the repeated HELO
    HeloRefused,         // server error #2 (on the submission way: EHLO)
    MailFromRefused,     // server error #3
    RcptToRefused,       // server error #4
    DataRefused,         // server error #5
    TextRefused,         // the message text refused, or no reply to it
    TlsFailed,           // STARTTLS refused, or the TLS handshake or its verification failed
    AuthInClear,         // a login was wanted where the connection is not encrypted
    NoLoginMethod,       // AUTH offered without PLAIN or LOGIN
    LoginRefused,        // AUTH refused
    SendmailNotStarted,  // errorNumber: errno of the start
    SendmailRefused,     // errorNumber: sendmail's exit status (or 128 + signal)
};

struct HailOutcome {
    HailEnd end = HailEnd::Sent;
    std::string reply;  // the server's reply (or TLS's reason) for the box
    int errorNumber = 0;
    bool quitAnswered = false;  // the last QUIT got a reply (ways that reach QUIT)
    bool operator==(const HailOutcome&) const = default;
};

struct HailBox {
    std::string title;
    std::string text;
    bool withErrorCode = false;  // ErrorCodeBox(number, title) rather than a warning box
    int number = 0;
    bool operator==(const HailBox&) const = default;
};

struct HailReport {
    std::optional<HailBox> box;
    std::optional<NoticeCode> notice;
    bool enableHailButtonAtOnce = false;  // the text was accepted and HailListenLevel < 2
    bool enableHailButton = true;         // at the end
    bool focusLocalEntry = false;         // the common end: the hail went its whole way
};

// The reply as a box shows it: at most 4095 characters; NoReplyText when empty.
std::string BoxReply(std::string_view reply);

HailReport HailReportFor(const HailOutcome& outcome, int hailListenLevel);

}  // namespace chat
