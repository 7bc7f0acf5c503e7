// SPDX-License-Identifier: MIT
#include "chat/hail/hail_failures.h"

#include <gtest/gtest.h>

namespace chat {
namespace {

// Checks how the end of a hail becomes what the user sees. HailReportFor takes an outcome and a
// level and gives a report holding an optional box, an optional notice, and flags for the focus
// and the hail button. The first test walks one table of outcomes at a fixed level, the second
// holds the outcome at Sent and varies the level and the QUIT answer, and the last checks
// BoxReply, whose fallback text also shows up in a row of the first table. The tests keep no state
// between them.
struct ReportCase {
    const char* what;
    HailOutcome outcome;
    // With nullopt the row demands that no box appears. Comparing the optionals checks presence
    // and contents in one step.
    std::optional<HailBox> box;
    std::optional<NoticeCode> notice;
    bool focusLocalEntry;
};

TEST(HailFailuresTest, EveryEndHasItsBoxAndNotice) {
    // Each outcome lists its end, the server's reply, an error number and whether QUIT was
    // answered. The number reaches the box only in the socket, name and connect rows: "sendmail
    // missing" carries 2, yet its box shows none. The focus flag is not a copy of the QUIT flag
    // either: TextRefused follows it in both of its rows, while "sendmail exit 1" has QUIT
    // unanswered and still expects the focus to move.
    const std::vector<ReportCase> cases = {
        {"sent", {HailEnd::Sent, "", 0, true}, std::nullopt, NoticeCode::HailSent, true},
        {"socket",
         {HailEnd::SocketFailed, "", 24, false},
         HailBox{"Can't open socket! Error code : ", "", true, 24},
         std::nullopt,
         false},
        {"name",
         {HailEnd::HostNotResolved, "", 2, false},
         HailBox{"Can't get host name! Error code : ", "", true, 2},
         std::nullopt,
         false},
        {"connect",
         {HailEnd::ConnectFailed, "", 111, false},
         HailBox{"Cannot connect to port! Error code : ", "", true, 111},
         std::nullopt,
         false},
        {"greeting",
         {HailEnd::GreetingFailed, "", 0, false},
         HailBox{"Attention!", "Connect error!"},
         std::nullopt,
         false},
        {"#1",
         {HailEnd::HeloRefusedAgain, "554 no\r\n", 0, false},
         HailBox{"Attention! Server error #1!", "554 no\r\n"},
         std::nullopt,
         false},
        {"#2",
         {HailEnd::HeloRefused, "501 bad\r\n", 0, false},
         HailBox{"Attention! Server error #2!", "501 bad\r\n"},
         std::nullopt,
         false},
        {"#3",
         {HailEnd::MailFromRefused, "553 x\r\n", 0, false},
         HailBox{"Attention! Server error #3!", "553 x\r\n"},
         std::nullopt,
         false},
        {"#4",
         {HailEnd::RcptToRefused, "550 x\r\n", 0, false},
         HailBox{"Attention! Server error #4!", "550 x\r\n"},
         std::nullopt,
         false},
        {"#4 without a reply",
         {HailEnd::RcptToRefused, "", 0, false},
         HailBox{"Attention! Server error #4!", "No reply from the mail server."},
         std::nullopt,
         false},
        {"#5",
         {HailEnd::DataRefused, "451 later\r\n", 0, true},
         HailBox{"Attention! Server error #5!", "451 later\r\n"},
         NoticeCode::HailRefused,
         true},
        {"text refused",
         {HailEnd::TextRefused, "554 no\r\n", 0, true},
         std::nullopt,
         NoticeCode::HailRefused,
         true},
        {"text unanswered, QUIT too",
         {HailEnd::TextRefused, "", 0, false},
         std::nullopt,
         NoticeCode::HailRefused,
         false},
        {"sendmail exit 1",
         {HailEnd::SendmailRefused, "", 1, false},
         std::nullopt,
         NoticeCode::HailRefused,
         true},
        {"sendmail missing",
         {HailEnd::SendmailNotStarted, "", 2, false},
         HailBox{"Attention!", "Could not start /usr/sbin/sendmail!"},
         std::nullopt,
         false},
        {"improper sender",
         {HailEnd::ImproperSender, "", 0, false},
         HailBox{"Attention!", "Improper or NO setting for the SMTP e-mail address."},
         std::nullopt,
         false},
        {"improper recipient",
         {HailEnd::ImproperRecipient, "", 0, false},
         HailBox{"Attention!", "Improper e-mail address in this hailing list record."},
         std::nullopt,
         false},
        {"tls",
         {HailEnd::TlsFailed, "certificate verify failed", 0, false},
         HailBox{"Attention! No secure connection to the mail server!", "certificate verify failed"},
         std::nullopt,
         false},
        {"auth in clear",
         {HailEnd::AuthInClear, "", 0, false},
         HailBox{"Attention!", std::string(AuthInClearText)},
         std::nullopt,
         false},
        {"no login method",
         {HailEnd::NoLoginMethod, "", 0, false},
         HailBox{"Attention!", std::string(NoLoginMethodText)},
         std::nullopt,
         false},
        {"login refused",
         {HailEnd::LoginRefused, "535 no\r\n", 0, false},
         HailBox{"Attention! The mail server refused the login!", "535 no\r\n"},
         std::nullopt,
         false},
    };
    for (const auto& c : cases) {
        // Level 2 matters here. It gives the button back at the end whatever the outcome in this
        // table, whereas level 3 after an answered QUIT would leave it disabled and break the
        // "sent" row.
        const HailReport report = HailReportFor(c.outcome, 2);
        EXPECT_EQ(report.box, c.box) << c.what;
        EXPECT_EQ(report.notice, c.notice) << c.what;
        EXPECT_EQ(report.focusLocalEntry, c.focusLocalEntry) << c.what;
        EXPECT_TRUE(report.enableHailButton) << c.what;
    }
}

// The button can come back at two moments, at once or at the end. Level 1 allows both, level 2
// only the end. At level 3 an answered QUIT leaves it off at both moments, and an unanswered one
// brings it back at the end.
TEST(HailFailuresTest, HailButtonAfterASentHailFollowsTheListenLevel) {
    const struct {
        int level;
        bool quitAnswered;
        bool atOnce;
        bool atEnd;
    } cases[] = {
        {1, true, true, true}, {2, true, false, true}, {3, true, false, false}, {3, false, false, true}};
    for (const auto& c : cases) {
        const HailReport report = HailReportFor({HailEnd::Sent, "", 0, c.quitAnswered}, c.level);
        EXPECT_EQ(report.enableHailButtonAtOnce, c.atOnce) << c.level;
        EXPECT_EQ(report.enableHailButton, c.atEnd) << c.level;
    }
}

TEST(HailFailuresTest, BoxReplyIsCutToTheReplyBuffer) {
    // Of 5000 characters 4095 remain, one less than 4096. An empty reply is replaced by a fixed
    // text, so a box never opens with nothing in it.
    EXPECT_EQ(BoxReply(std::string(5000, 'r')).size(), 4095u);
    EXPECT_EQ(BoxReply(""), NoReplyText);
}

}  // namespace
}  // namespace chat
