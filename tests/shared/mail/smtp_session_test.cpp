// SPDX-License-Identifier: MIT
#include "shared/mail/smtp_session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/support/scripted_mail_peer.h"

namespace mail {
namespace {

using testsupport::PeerStep;
using testsupport::ScriptedMailPeer;

const PeerStep Greeting{"", "220 mail.test ESMTP\r\n"};
const PeerStep EhloPlain{"EHLO localhost\r\n", "250-mail.test\r\n250-SIZE 1000\r\n250 AUTH PLAIN LOGIN\r\n"};

class SmtpDialogue : public ::testing::TestWithParam<ScriptedMailPeer::Split> {};

TEST_P(SmtpDialogue, SendsAMessageWithDotStuffingAndCrLf) {
    ScriptedMailPeer peer({Greeting,
                           EhloPlain,
                           {"MAIL FROM:<ann@a.test>\r\n", "250 ok\r\n"},
                           {"RCPT TO:<bob@b.test>\r\n", "250 ok\r\n"},
                           {"DATA\r\n", "354 go ahead\r\n"},
                           {"Subject: x\r\n\r\n..first\r\nsecond\r\n.\r\n", "250 queued\r\n"},
                           {"QUIT\r\n", "221 bye\r\n"}},
                          GetParam());
    SmtpSession smtp;
    const MailStatus status = SendMail(smtp, {.server = peer.Server(),
                                              .from = "ann@a.test",
                                              .recipients = {"bob@b.test"},
                                              .text = "Subject: x\n\n.first\nsecond\n"});
    ASSERT_TRUE(status) << status.text;
    EXPECT_EQ(peer.Mismatch(), "");
    EXPECT_EQ(smtp.LastReply().lines, std::vector<std::string>{"221 bye"});
}

INSTANTIATE_TEST_SUITE_P(WholeAndSplit, SmtpDialogue,
                         ::testing::Values(ScriptedMailPeer::Split::Whole,
                                           ScriptedMailPeer::Split::EveryByte));

TEST(SmtpSession, LowLevelStepsHandOverRepliesAsTheyCame) {
    ScriptedMailPeer peer(
        {{"", "220-first greeting line\r\n220 second\r\n"}, {"HELO localhost\r\n", "250-one\r\n250 two\r\n"}},
        ScriptedMailPeer::Split::EveryByte);
    SmtpSession smtp;
    ASSERT_TRUE(smtp.ConnectOnly(peer.Server()));
    SmtpReply reply;
    ASSERT_TRUE(smtp.ReadReply(reply));
    EXPECT_EQ(reply.code, 220);
    EXPECT_EQ(reply.Text(), "220-first greeting line\r\n220 second");
    ASSERT_TRUE(smtp.SendCommand("HELO localhost"));
    ASSERT_TRUE(smtp.ReadReply(reply));
    EXPECT_EQ(reply.lines, (std::vector<std::string>{"250-one", "250 two"}));
}

TEST(SmtpSession, AGreetingThatComesLateCanStillBeRead) {
    // The first wait ends with TimedOut and leaves the connection as it
    // was, so a caller can wait once more.
    ScriptedMailPeer peer({PeerStep{"", "220 late but here\r\n", 1000}});
    SmtpSession smtp({.timeoutMs = 200});
    ASSERT_TRUE(smtp.ConnectOnly(peer.Server()));
    SmtpReply reply;
    EXPECT_EQ(smtp.ReadReply(reply).error, MailError::TimedOut);
    smtp.Connection().SetTimeout(10000);
    ASSERT_TRUE(smtp.ReadReply(reply));
    EXPECT_EQ(reply.lines, std::vector<std::string>{"220 late but here"});
}

TEST(SmtpSession, RefusalsCarryTheServersReply) {
    ScriptedMailPeer peer({Greeting,
                           EhloPlain,
                           {"MAIL FROM:<ann@a.test>\r\n", "250 ok\r\n"},
                           {"RCPT TO:<bob@b.test>\r\n", "550-no such user\r\n550 really\r\n"}});
    SmtpSession smtp;
    const MailStatus status = SendMail(
        smtp, {.server = peer.Server(), .from = "ann@a.test", .recipients = {"bob@b.test"}, .text = "x"});
    EXPECT_EQ(status.error, MailError::Refused);
    EXPECT_EQ(status.reply, "550-no such user\r\n550 really");
    EXPECT_EQ(smtp.LastReply().code, 550);
}

TEST(SmtpSession, ARefusalAtEachStepEndsTheSendWithItsReply) {
    const PeerStep mail{"MAIL FROM:<ann@a.test>\r\n", "250 ok\r\n"};
    const PeerStep rcpt{"RCPT TO:<bob@b.test>\r\n", "250 ok\r\n"};
    const PeerStep data{"DATA\r\n", "354 go ahead\r\n"};
    struct Case {
        const char* step;
        std::vector<PeerStep> script;
        std::string reply;
    } cases[] = {
        {"greeting", {{"", "554 no service\r\n"}}, "554 no service"},
        {"EHLO and HELO",
         {Greeting, {"EHLO localhost\r\n", "500 what\r\n"}, {"HELO localhost\r\n", "501 who\r\n"}},
         "501 who"},
        {"MAIL",
         {Greeting, EhloPlain, {"MAIL FROM:<ann@a.test>\r\n", "553 sender refused\r\n"}},
         "553 sender refused"},
        {"RCPT",
         {Greeting, EhloPlain, mail, {"RCPT TO:<bob@b.test>\r\n", "550 no such user\r\n"}},
         "550 no such user"},
        {"DATA", {Greeting, EhloPlain, mail, rcpt, {"DATA\r\n", "451 try later\r\n"}}, "451 try later"},
        {"after the text",
         {Greeting, EhloPlain, mail, rcpt, data, {"x\r\n.\r\n", "554-spam\r\n554 go away\r\n"}},
         "554-spam\r\n554 go away"},
    };
    for (const auto& c : cases) {
        ScriptedMailPeer peer(c.script);
        SmtpSession smtp;
        const MailStatus status = SendMail(
            smtp, {.server = peer.Server(), .from = "ann@a.test", .recipients = {"bob@b.test"}, .text = "x"});
        EXPECT_EQ(status.error, MailError::Refused) << c.step;
        EXPECT_EQ(status.reply, c.reply) << c.step;
        EXPECT_NE(status.text.find(c.reply), std::string::npos) << c.step << ": " << status.text;
        EXPECT_EQ(peer.Mismatch(), "") << c.step;
    }
}

TEST(SmtpSession, CancelFromAnotherThreadEndsAWaitForTheServer) {
    // The server takes the text and never answers it.
    ScriptedMailPeer peer({Greeting,
                           EhloPlain,
                           {"MAIL FROM:<ann@a.test>\r\n", "250 ok\r\n"},
                           {"RCPT TO:<bob@b.test>\r\n", "250 ok\r\n"},
                           {"DATA\r\n", "354 go ahead\r\n"}});
    SmtpSession smtp;
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        smtp.Cancel();
    });
    const MailStatus status = SendMail(
        smtp, {.server = peer.Server(), .from = "ann@a.test", .recipients = {"bob@b.test"}, .text = "x"});
    stopper.join();
    EXPECT_EQ(status.error, MailError::Cancelled);
}

TEST(SmtpSession, AuthOverPlainTextIsRefusedBeforeAnythingIsSent) {
    ScriptedMailPeer peer({Greeting, EhloPlain});
    SmtpSession smtp({.tls = TlsPolicy::IfOffered});
    const MailStatus status = SendMail(smtp, {.server = peer.Server(),
                                              .user = "ann",
                                              .password = "s3cret",
                                              .from = "ann@a.test",
                                              .recipients = {"bob@b.test"},
                                              .text = "x"});
    EXPECT_EQ(status.error, MailError::PlainTextPasswordRefused);
    EXPECT_EQ(peer.Received(), "EHLO localhost\r\n");
}

TEST(SmtpSession, AuthPlainAndLoginWhenThePlainWayIsAllowed) {
    {
        ScriptedMailPeer peer({Greeting, EhloPlain, {"AUTH PLAIN AGFubgBzM2NyZXQ=\r\n", "235 ok\r\n"}});
        SmtpSession smtp({.tls = TlsPolicy::Never, .allowPlainTextPassword = true});
        SmtpReply greeting;
        ASSERT_TRUE(smtp.Connect(peer.Server(), greeting));
        ASSERT_TRUE(smtp.Greet());
        EXPECT_TRUE(smtp.Authenticate("ann", "s3cret"));
        EXPECT_EQ(peer.Mismatch(), "");
    }
    {
        ScriptedMailPeer peer({Greeting,
                               {"EHLO localhost\r\n", "250-mail.test\r\n250 AUTH LOGIN\r\n"},
                               {"AUTH LOGIN\r\n", "334 VXNlcm5hbWU6\r\n"},
                               {"YW5u\r\n", "334 UGFzc3dvcmQ6\r\n"},
                               {"czNjcmV0\r\n", "535 s3cret is wrong\r\n"}});
        SmtpSession smtp({.tls = TlsPolicy::Never, .allowPlainTextPassword = true});
        SmtpReply greeting;
        ASSERT_TRUE(smtp.Connect(peer.Server(), greeting));
        ASSERT_TRUE(smtp.Greet());
        const MailStatus status = smtp.Authenticate("ann", "s3cret");
        EXPECT_EQ(status.error, MailError::AuthFailed);
        EXPECT_EQ(status.text.find("s3cret"), std::string::npos) << status.text;
        EXPECT_EQ(peer.Mismatch(), "");
    }
}

TEST(SmtpSession, APasswordWithoutAnAuthOfferIsNotSent) {
    ScriptedMailPeer peer({Greeting, {"EHLO localhost\r\n", "250-mail.test\r\n250 AUTH CRAM-MD5\r\n"}});
    SmtpSession smtp({.tls = TlsPolicy::Never, .allowPlainTextPassword = true});
    const MailStatus status = SendMail(smtp, {.server = peer.Server(),
                                              .user = "ann",
                                              .password = "s3cret",
                                              .from = "ann@a.test",
                                              .recipients = {"bob@b.test"},
                                              .text = "x"});
    EXPECT_EQ(status.error, MailError::AuthNotOffered);
    EXPECT_EQ(peer.Received(), "EHLO localhost\r\n");
}

TEST(SmtpSession, EhloRefusedFallsBackToHelo) {
    ScriptedMailPeer peer(
        {Greeting, {"EHLO localhost\r\n", "502 not here\r\n"}, {"HELO localhost\r\n", "250 mail.test\r\n"}});
    SmtpSession smtp;
    SmtpReply greeting;
    ASSERT_TRUE(smtp.Connect(peer.Server(), greeting));
    EXPECT_TRUE(smtp.Greet());
    EXPECT_TRUE(smtp.Capabilities().empty());
}

TEST(SmtpSession, BrokenRepliesEndTheExchange) {
    struct Case {
        std::string reply;
        MailError error;
    } cases[] = {
        {"hello there\r\n", MailError::MalformedReply},
        {"220 ok\r\n", MailError::None},
        {"220x\r\n", MailError::MalformedReply},
        {"554 no service\r\n", MailError::Refused},
    };
    for (const auto& c : cases) {
        ScriptedMailPeer peer({PeerStep{"", c.reply}});
        SmtpSession smtp;
        SmtpReply greeting;
        EXPECT_EQ(smtp.Connect(peer.Server(), greeting).error, c.error) << c.reply;
    }
    std::string endless;
    for (int i = 0; i < 300; ++i) endless += "250-more\r\n";
    ScriptedMailPeer peer({PeerStep{"", endless}});
    SmtpSession smtp;
    SmtpReply greeting;
    EXPECT_EQ(smtp.Connect(peer.Server(), greeting).error, MailError::ReplyTooLong);
}

}  // namespace
}  // namespace mail
