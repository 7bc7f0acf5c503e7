// SPDX-License-Identifier: MIT
#include "shared/mail/smtp_session.h"

#include <gtest/gtest.h>

#include "tests/support/mail_printers.h"
#include "tests/support/scripted_mail_link.h"

namespace mail {
namespace {

using testsupport::Client;
using testsupport::FakeClock;
using testsupport::Late;
using testsupport::MailEvent;
using testsupport::MailScript;
using testsupport::ScriptedMailLink;
using testsupport::Server;

// A step of the old form: what the client sends ("" for nothing) and the reply.
struct PeerStep {
    std::string expect;
    std::string reply;
};
// Turns each step into at most two events, the client's bytes before the server's reply. An empty
// side adds no event, so a greeting becomes a server event alone.
std::vector<MailEvent> Events(const std::vector<PeerStep>& steps) {
    std::vector<MailEvent> events;
    for (const PeerStep& step : steps) {
        if (!step.expect.empty()) events.push_back(Client(step.expect));
        if (!step.reply.empty()) events.push_back(Server(step.reply));
    }
    return events;
}

// An SMTP server played from steps, in memory.
struct Peer {
    // Has to be declared before the link, which is built with it.
    FakeClock clock;
    ScriptedMailLink link;
    // The loopback flag is not set, so the session treats the server as another machine and the
    // rule on plain-text passwords applies.
    explicit Peer(const std::vector<PeerStep>& steps, bool split = false)
        : link(clock, MailScript{.events = Events(steps), .split = split}) {}
    // Inside Peer this name hides testsupport::Server, the function that makes an event. The
    // events are therefore made outside, in Events.
    std::string Server() const { return "mail.test"; }
    std::string Received() const { return link.Sent(); }
    std::string Mismatch() const { return link.Mismatch(); }
};

// The server speaks first in SMTP, so nothing is expected from the client before this line.
const PeerStep Greeting{"", "220 mail.test ESMTP\r\n"};
// There is no STARTTLS in this answer, so a session that encrypts only if offered stays in plain
// text. Both AUTH mechanisms are offered, which leaves the choice to the session.
const PeerStep EhloPlain{"EHLO localhost\r\n", "250-mail.test\r\n250-SIZE 1000\r\n250 AUTH PLAIN LOGIN\r\n"};

// The parameter is the split flag of the script, so the dialogue runs with whole replies and with
// replies in pieces.
class SmtpDialogue : public ::testing::TestWithParam<bool> {};

TEST_P(SmtpDialogue, SendsAMessageWithDotStuffingAndCrLf) {
    Peer peer({Greeting,
               EhloPlain,
               {"MAIL FROM:<ann@a.test>\r\n", "250 ok\r\n"},
               {"RCPT TO:<bob@b.test>\r\n", "250 ok\r\n"},
               {"DATA\r\n", "354 go ahead\r\n"},
               {"Subject: x\r\n\r\n..first\r\nsecond\r\n.\r\n", "250 queued\r\n"},
               {"QUIT\r\n", "221 bye\r\n"}},
              GetParam());
    SmtpSession smtp(peer.link);
    // SendMail runs the whole dialogue from connecting to QUIT. The text has bare LF and a line
    // ".first", which must reach the wire with CRLF and as "..first". It already ends with a line
    // end, so no empty line is added before the closing dot.
    const MailStatus status = SendMail(smtp, {.server = peer.Server(),
                                              .from = "ann@a.test",
                                              .recipients = {"bob@b.test"},
                                              .text = "Subject: x\n\n.first\nsecond\n"});
    ASSERT_TRUE(status) << status.text;
    EXPECT_EQ(peer.Mismatch(), "");
    // QUIT is part of the send, so the last reply is the answer to it and no longer "250 queued".
    EXPECT_EQ(smtp.LastReply().lines, std::vector<std::string>{"221 bye"});
}

INSTANTIATE_TEST_SUITE_P(WholeAndSplit, SmtpDialogue, ::testing::Bool());

TEST(SmtpSession, LowLevelStepsHandOverRepliesAsTheyCame) {
    Peer peer(
        {{"", "220-first greeting line\r\n220 second\r\n"}, {"HELO localhost\r\n", "250-one\r\n250 two\r\n"}},
        true);
    SmtpSession smtp(peer.link);
    // Unlike Connect, this leaves the greeting unread, so the caller has to read it before the
    // reply to its first command.
    ASSERT_TRUE(smtp.ConnectOnly(peer.Server()));
    SmtpReply reply;
    ASSERT_TRUE(smtp.ReadReply(reply));
    EXPECT_EQ(reply.code, 220);
    // Text joins the lines with CRLF, keeps the code on each and adds no line end after the last.
    EXPECT_EQ(reply.Text(), "220-first greeting line\r\n220 second");
    // Adds the CRLF and sends, but does not wait. Without the read that follows, this reply would
    // be taken for that of the next command.
    ASSERT_TRUE(smtp.SendCommand("HELO localhost"));
    ASSERT_TRUE(smtp.ReadReply(reply));
    EXPECT_EQ(reply.lines, (std::vector<std::string>{"250-one", "250 two"}));
}

TEST(SmtpSession, AGreetingThatComesLateCanStillBeRead) {
    // The first wait ends with TimedOut and leaves the connection as it
    // was, so a caller can wait once more; a brief wait changes the
    // connection's own time-out only for its reply.
    FakeClock clock;
    // The greeting comes only when the clock reaches 1000 ms: too late for the first wait of 200,
    // in time for the second of 10000.
    ScriptedMailLink link(clock, MailScript{{Late(1000, "220 late but here\r\n")}});
    SmtpSession smtp(link, {.timeoutMs = 10000});
    ASSERT_TRUE(smtp.ConnectOnly("mail.test"));
    SmtpReply reply;
    // The wait given here is for this reply alone.
    EXPECT_EQ(smtp.ReadReply(reply, 200).error, MailError::TimedOut);
    EXPECT_EQ(clock.Now().count(), 200);
    EXPECT_EQ(link.Timeout(), 10000);
    ASSERT_TRUE(smtp.ReadReply(reply));
    EXPECT_EQ(reply.lines, std::vector<std::string>{"220 late but here"});
    // The second wait ends as soon as the line is there, not after its full time.
    EXPECT_EQ(clock.Now().count(), 1000);
}

TEST(SmtpSession, RefusalsCarryTheServersReply) {
    Peer peer({Greeting,
               EhloPlain,
               {"MAIL FROM:<ann@a.test>\r\n", "250 ok\r\n"},
               {"RCPT TO:<bob@b.test>\r\n", "550-no such user\r\n550 really\r\n"}});
    SmtpSession smtp(peer.link);
    const MailStatus status = SendMail(
        smtp, {.server = peer.Server(), .from = "ann@a.test", .recipients = {"bob@b.test"}, .text = "x"});
    EXPECT_EQ(status.error, MailError::Refused);
    // All lines of the refusal are handed over, not only the last, since a server may put its
    // explanation in the earlier ones.
    EXPECT_EQ(status.reply, "550-no such user\r\n550 really");
    EXPECT_EQ(smtp.LastReply().code, 550);
}

TEST(SmtpSession, ARefusalAtEachStepEndsTheSendWithItsReply) {
    // These accepted steps are shared by the rows, so each script can run without trouble up to
    // the step that is refused.
    const PeerStep mail{"MAIL FROM:<ann@a.test>\r\n", "250 ok\r\n"};
    const PeerStep rcpt{"RCPT TO:<bob@b.test>\r\n", "250 ok\r\n"};
    const PeerStep data{"DATA\r\n", "354 go ahead\r\n"};
    struct Case {
        const char* step;
        std::vector<PeerStep> script;
        // The answer that ended the send. If EHLO is refused, HELO is still tried, so that row
        // reports "501 who" and not "500 what".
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
        Peer peer(c.script);
        SmtpSession smtp(peer.link);
        // The text "x" has no line end, so it goes out as "x", CRLF and the dot line, as the last
        // row expects.
        const MailStatus status = SendMail(
            smtp, {.server = peer.Server(), .from = "ann@a.test", .recipients = {"bob@b.test"}, .text = "x"});
        EXPECT_EQ(status.error, MailError::Refused) << c.step;
        EXPECT_EQ(status.reply, c.reply) << c.step;
        // The reply is also part of the readable message, so a caller that shows only the text
        // still shows what the server said.
        EXPECT_NE(status.text.find(c.reply), std::string::npos) << c.step << ": " << status.text;
        EXPECT_EQ(peer.Mismatch(), "") << c.step;
    }
}

TEST(SmtpSession, ACancelEndsTheSend) {
    Peer peer({Greeting, EhloPlain});
    SmtpSession smtp(peer.link);
    // The cancel comes before the send has begun. It must still hold then, so SendMail may not
    // clear it when it connects.
    smtp.Cancel();
    const MailStatus status = SendMail(
        smtp, {.server = peer.Server(), .from = "ann@a.test", .recipients = {"bob@b.test"}, .text = "x"});
    EXPECT_EQ(status.error, MailError::Cancelled);
}

TEST(SmtpSession, AuthOverPlainTextIsRefusedBeforeAnythingIsSent) {
    Peer peer({Greeting, EhloPlain});
    // IfOffered permits plain text for the connection, but that does not extend to the password,
    // which needs a permission of its own.
    SmtpSession smtp(peer.link, {.tls = TlsPolicy::IfOffered});
    const MailStatus status = SendMail(smtp, {.server = peer.Server(),
                                              .user = "ann",
                                              .password = "s3cret",
                                              .from = "ann@a.test",
                                              .recipients = {"bob@b.test"},
                                              .text = "x"});
    EXPECT_EQ(status.error, MailError::PlainTextPasswordRefused);
    // The offer of AUTH is read, then the policy stops the login. No AUTH line was sent, and no
    // mail without a login either.
    EXPECT_EQ(peer.Received(), "EHLO localhost\r\n");
}

TEST(SmtpSession, AuthPlainAndLoginWhenThePlainWayIsAllowed) {
    {
        // With both mechanisms offered, PLAIN is taken, and name and password go out in the same
        // line as the command.
        Peer peer({Greeting, EhloPlain, {"AUTH PLAIN AGFubgBzM2NyZXQ=\r\n", "235 ok\r\n"}});
        SmtpSession smtp(peer.link, {.tls = TlsPolicy::Never, .allowPlainTextPassword = true});
        SmtpReply greeting;
        ASSERT_TRUE(smtp.Connect(peer.Server(), greeting));
        // Has to come after Connect and before Authenticate: the answer to EHLO brings the list
        // from which the mechanism is chosen.
        ASSERT_TRUE(smtp.Greet());
        EXPECT_TRUE(smtp.Authenticate("ann", "s3cret"));
        EXPECT_EQ(peer.Mismatch(), "");
    }
    {
        // Only LOGIN is offered here. The name and the password then go out in lines of their own,
        // each after a 334 from the server, so this way takes two more exchanges than PLAIN.
        Peer peer({Greeting,
                   {"EHLO localhost\r\n", "250-mail.test\r\n250 AUTH LOGIN\r\n"},
                   {"AUTH LOGIN\r\n", "334 VXNlcm5hbWU6\r\n"},
                   {"YW5u\r\n", "334 UGFzc3dvcmQ6\r\n"},
                   {"czNjcmV0\r\n", "535 s3cret is wrong\r\n"}});
        SmtpSession smtp(peer.link, {.tls = TlsPolicy::Never, .allowPlainTextPassword = true});
        SmtpReply greeting;
        ASSERT_TRUE(smtp.Connect(peer.Server(), greeting));
        ASSERT_TRUE(smtp.Greet());
        const MailStatus status = smtp.Authenticate("ann", "s3cret");
        EXPECT_EQ(status.error, MailError::AuthFailed);
        // The server repeats the password in its refusal, and the message for the user must not
        // carry it on.
        EXPECT_EQ(status.text.find("s3cret"), std::string::npos) << status.text;
        EXPECT_EQ(peer.Mismatch(), "");
    }
}

TEST(SmtpSession, APasswordWithoutAnAuthOfferIsNotSent) {
    Peer peer({Greeting, {"EHLO localhost\r\n", "250-mail.test\r\n250 AUTH CRAM-MD5\r\n"}});
    // The plain way is allowed here, so the refusal below can only come from the lack of a usable
    // mechanism and not from the policy.
    SmtpSession smtp(peer.link, {.tls = TlsPolicy::Never, .allowPlainTextPassword = true});
    const MailStatus status = SendMail(smtp, {.server = peer.Server(),
                                              .user = "ann",
                                              .password = "s3cret",
                                              .from = "ann@a.test",
                                              .recipients = {"bob@b.test"},
                                              .text = "x"});
    EXPECT_EQ(status.error, MailError::AuthNotOffered);
    // A send with a user name does not go on without the login: there is no MAIL FROM after EHLO.
    EXPECT_EQ(peer.Received(), "EHLO localhost\r\n");
}

TEST(SmtpSession, EhloRefusedFallsBackToHelo) {
    Peer peer(
        {Greeting, {"EHLO localhost\r\n", "502 not here\r\n"}, {"HELO localhost\r\n", "250 mail.test\r\n"}});
    SmtpSession smtp(peer.link);
    SmtpReply greeting;
    ASSERT_TRUE(smtp.Connect(peer.Server(), greeting));
    EXPECT_TRUE(smtp.Greet());
    // The answer to HELO lists no extensions. Greet succeeds all the same, so an empty list does
    // not mean that the greeting failed.
    EXPECT_TRUE(smtp.Capabilities().empty());
}

TEST(SmtpSession, BrokenRepliesEndTheExchange) {
    struct Case {
        std::string reply;
        // None marks the one good greeting. "220x" starts with a valid code, but the character
        // after it is neither a space nor a hyphen, so the line is malformed and not a refusal.
        MailError error;
    } cases[] = {
        {"hello there\r\n", MailError::MalformedReply},
        {"220 ok\r\n", MailError::None},
        {"220x\r\n", MailError::MalformedReply},
        {"554 no service\r\n", MailError::Refused},
    };
    for (const auto& c : cases) {
        Peer peer({PeerStep{"", c.reply}});
        SmtpSession smtp(peer.link);
        SmtpReply greeting;
        EXPECT_EQ(smtp.Connect(peer.Server(), greeting).error, c.error) << c.reply;
    }
    std::string endless;
    // Each of the 300 lines says that more will follow and none is the last. The session must give
    // up at a limit of its own within these 3000 bytes; otherwise it would wait for more and
    // report a time-out.
    for (int i = 0; i < 300; ++i) endless += "250-more\r\n";
    Peer peer({PeerStep{"", endless}});
    SmtpSession smtp(peer.link);
    SmtpReply greeting;
    EXPECT_EQ(smtp.Connect(peer.Server(), greeting).error, MailError::ReplyTooLong);
}

// The commands one by one, for callers with rules of their own (the hail).
TEST(SmtpSession, TheCommandsOneByOne) {
    // The script has no events. The calls below only send and never wait for a reply, so they can
    // follow each other without a server's answer.
    Peer peer({});
    SmtpSession smtp(peer.link);
    ASSERT_TRUE(smtp.ConnectOnly(peer.Server()));
    ASSERT_TRUE(smtp.SendHelo("mail.example.org"));
    // The name is sent as given, so a caller that uses an address has to supply the brackets
    // itself.
    ASSERT_TRUE(smtp.SendEhlo("[10.0.0.5]"));
    ASSERT_TRUE(smtp.SendStartTls());
    ASSERT_TRUE(smtp.SendAuthPlain("ann@example.org", "s3cret pass"));
    ASSERT_TRUE(smtp.SendAuthLogin());
    // Encodes one value and sends it as a line without a command word, as the steps after AUTH
    // LOGIN need it.
    ASSERT_TRUE(smtp.SendAuthValue("ann@example.org"));
    // The angle brackets are added by the session, so callers pass the bare address.
    ASSERT_TRUE(smtp.SendMailFrom("ann@example.org"));
    ASSERT_TRUE(smtp.SendRcptTo("bob@example.net"));
    ASSERT_TRUE(smtp.SendData());
    ASSERT_TRUE(smtp.SendQuit());
    // With its line break this address would become two commands on the wire, the second naming
    // another recipient. It is refused before sending, so the record below has one RCPT line only.
    EXPECT_EQ(smtp.SendRcptTo("bob@example.net>\r\nRCPT TO:<eve@example.org").error, MailError::BadCommand);
    EXPECT_EQ(peer.Received(),
              "HELO mail.example.org\r\nEHLO [10.0.0.5]\r\nSTARTTLS\r\n"
              "AUTH PLAIN AGFubkBleGFtcGxlLm9yZwBzM2NyZXQgcGFzcw==\r\nAUTH LOGIN\r\nYW5uQGV4YW1wbGUub3Jn\r\n"
              "MAIL FROM:<ann@example.org>\r\nRCPT TO:<bob@example.net>\r\nDATA\r\nQUIT\r\n");
}

}  // namespace
}  // namespace mail
