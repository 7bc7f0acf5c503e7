// SPDX-License-Identifier: MIT
#include "chat/hail/hail_failures.h"

namespace chat {
namespace {

// Translates the way a hail ended into what the user gets to see: a message box, a notice, the
// state of the Hail button and the focus. HailReportFor starts from a default report and changes
// only what the given end calls for, building boxes with the two helpers and passing server
// replies through BoxReply. It shows nothing itself; the caller acts on the returned report.
constexpr std::size_t ReplyBufferSize = 4096;

HailBox Warning(std::string_view title, std::string_view text) {
    return {std::string(title), std::string(text), false, 0};
}

// The text stays empty because the number takes its place in this kind of box.
HailBox WithErrorCode(std::string_view message, int number) {
    return {std::string(message), {}, true, number};
}

}  // namespace

std::string BoxReply(std::string_view reply) {
    if (reply.empty()) return std::string(NoReplyText);
    // One place of the 4096 is kept back, so at most 4095 characters remain.
    return std::string(reply.substr(0, ReplyBufferSize - 1));
}

HailReport HailReportFor(const HailOutcome& o, int hailListenLevel) {
    // By default there is no box and no notice, the button is enabled at the end and the focus
    // stays where it is.
    HailReport report;
    switch (o.end) {
        case HailEnd::Sent:
            report.notice = NoticeCode::HailSent;
            // With QUIT answered, level 1 enables the button at once and at the end, level 2 only
            // at the end, and level 3 not at all. With QUIT unanswered, level 3 enables it at the
            // end too.
            report.enableHailButtonAtOnce = hailListenLevel < 2;
            // Without a reply to QUIT the sender ends at once and gives the
            // button back; otherwise the common end does when the level allows.
            report.enableHailButton = !o.quitAnswered || hailListenLevel < 3;
            report.focusLocalEntry = o.quitAnswered;
            return report;
        case HailEnd::SendmailRefused:
            report.notice = NoticeCode::HailRefused;
            report.focusLocalEntry = true;
            return report;
        // Of the refusals that give a notice, this one alone also opens a box with the server's
        // reply.
        case HailEnd::DataRefused:
            report.box = Warning(ServerError5Title, BoxReply(o.reply));
            report.notice = NoticeCode::HailRefused;
            report.focusLocalEntry = o.quitAnswered;
            return report;
        case HailEnd::TextRefused:
            report.notice = NoticeCode::HailRefused;
            report.focusLocalEntry = o.quitAnswered;
            return report;
        // From here on the ends set only a box: no notice is given, and the button is enabled
        // again whatever the level.
        case HailEnd::ImproperSender:
            report.box = Warning(AttentionTitle, ImproperSenderText);
            break;
        case HailEnd::ImproperRecipient:
            report.box = Warning(AttentionTitle, ImproperRecipientText);
            break;
        case HailEnd::SocketFailed:
            report.box = WithErrorCode(SocketErrorMessage, o.errorNumber);
            break;
        case HailEnd::HostNotResolved:
            report.box = WithErrorCode(HostNameErrorMessage, o.errorNumber);
            break;
        case HailEnd::ConnectFailed:
            report.box = WithErrorCode(ConnectErrorMessage, o.errorNumber);
            break;
        case HailEnd::GreetingFailed:
            report.box = Warning(AttentionTitle, ConnectErrorText);
            break;
        case HailEnd::HeloRefusedAgain:
            report.box = Warning(ServerError1Title, BoxReply(o.reply));
            break;
        case HailEnd::HeloRefused:
            report.box = Warning(ServerError2Title, BoxReply(o.reply));
            break;
        case HailEnd::MailFromRefused:
            report.box = Warning(ServerError3Title, BoxReply(o.reply));
            break;
        case HailEnd::RcptToRefused:
            report.box = Warning(ServerError4Title, BoxReply(o.reply));
            break;
        case HailEnd::TlsFailed:
            report.box = Warning(SecureConnectionTitle, BoxReply(o.reply));
            break;
        case HailEnd::AuthInClear:
            report.box = Warning(AttentionTitle, AuthInClearText);
            break;
        case HailEnd::NoLoginMethod:
            report.box = Warning(AttentionTitle, NoLoginMethodText);
            break;
        case HailEnd::LoginRefused:
            report.box = Warning(LoginRefusedTitle, BoxReply(o.reply));
            break;
        case HailEnd::SendmailNotStarted:
            report.box = Warning(AttentionTitle, SendmailNotStartedText);
            break;
    }
    // The switch has no default, so compilers can warn when a new HailEnd lacks a case; such a
    // value would give the default report, without box or notice.
    return report;
}

}  // namespace chat
