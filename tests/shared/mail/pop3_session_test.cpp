// SPDX-License-Identifier: MIT
#include "shared/mail/pop3_session.h"

#include <gtest/gtest.h>

#include "tests/support/mail_printers.h"
#include "tests/support/scripted_mail_link.h"

namespace mail {
namespace {

using testsupport::Client;
using testsupport::FakeClock;
using testsupport::MailEvent;
using testsupport::MailScript;
using testsupport::ScriptedMailLink;
using testsupport::Server;
using testsupport::Silence;

// Plays POP3 dialogues in memory and checks what the session sends, returns and shows. A test
// lists the events of a dialogue, the bytes expected from the client and the answers of the
// server, and gives them to a scripted link together with a fake clock. The session then runs over
// that link: Connect first, then Login, then the commands on the mailbox. The link keeps what was
// sent and what is left of the script, so a test can judge the wire as well as the results. Time
// passes only on the fake clock, which lets waits be checked to the millisecond. The constants
// from here on are the openings that the scripts share.
const MailEvent Greeting = Server("+OK POP3 ready\r\n");
// Connect asks for the capabilities right after the greeting, so these events follow it, except
// under TlsPolicy::Never, where the scripts have no CAPA.
const std::vector<MailEvent> CapaWithoutStls = {Client("CAPA\r\n"),
                                                Server("+OK\r\nTOP\r\nUSER\r\nUIDL\r\n.\r\n")};
// With STLS in the list, Connect goes on to send STLS, so a script with these events needs that
// exchange next.
const std::vector<MailEvent> CapaWithStls = {Client("CAPA\r\n"), Server("+OK\r\nSTLS\r\nUSER\r\n.\r\n")};

// Copies the parts one after another into one list, in the order given. That order is the order of
// the dialogue.
std::vector<MailEvent> Join(std::initializer_list<std::vector<MailEvent>> parts) {
    std::vector<MailEvent> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The parameter becomes the script's split flag, so the same dialogue runs with the server's bytes
// whole and in pieces.
class Pop3Dialogue : public ::testing::TestWithParam<bool> {};

TEST_P(Pop3Dialogue, LoginStatListUidlTopDeleQuit) {
    FakeClock clock;
    MailScript script{
        Join({{Greeting},
              CapaWithoutStls,
              {Client("USER ann\r\n"), Server("+OK\r\n"), Client("PASS s3cret\r\n"),
               Server("+OK logged in\r\n"), Client("STAT\r\n"), Server("+OK 2 320\r\n"), Client("LIST\r\n"),
               Server("+OK 2 messages\r\n1 120\r\n2 200\r\n.\r\n"), Client("UIDL 2\r\n"),
               Server("+OK 2 uid-two\r\n"), Client("TOP 2 1\r\n"),
               Server("+OK\r\nSubject: hi\r\n\r\n..dotted\r\n.x\r\n.\r\n"), Client("DELE 2\r\n"),
               Server("+OK deleted\r\n"), Client("QUIT\r\n"), Server("+OK bye\r\n")}})};
    // The login below is in plain text under the default options, which is accepted only because
    // the link counts as one to this machine.
    script.loopback = true;
    script.split = GetParam();
    ScriptedMailLink link(clock, script);
    Pop3Session pop(link);
    ASSERT_TRUE(pop.Connect("127.0.0.1"));
    EXPECT_EQ(pop.Greeting(), "+OK POP3 ready");
    EXPECT_FALSE(pop.IsTls());
    // TOP, USER and UIDL: neither the status line nor the dot line counts as a capability.
    EXPECT_EQ(pop.Capabilities().size(), 3u);
    ASSERT_TRUE(pop.Login("ann", "s3cret"));
    MaildropSize size;
    ASSERT_TRUE(pop.Stat(size));
    EXPECT_EQ(size, (MaildropSize{2, 320}));
    std::vector<MessageSize> messages;
    ASSERT_TRUE(pop.List(messages));
    EXPECT_EQ(messages, (std::vector<MessageSize>{{1, 120}, {2, 200}}));
    std::string uid;
    ASSERT_TRUE(pop.Uidl(2, uid));
    EXPECT_EQ(uid, "uid-two");
    MultilineReply body;
    ASSERT_TRUE(pop.Top(2, 1, body));
    // Only the first dot of a line is removed: "..dotted" becomes ".dotted" and ".x" becomes "x".
    // The empty line between header and body stays.
    EXPECT_EQ(body.text, "Subject: hi\r\n\r\n.dotted\r\nx\r\n");
    EXPECT_FALSE(body.cut);
    ASSERT_TRUE(pop.Dele(2));
    EXPECT_EQ(pop.LastReply(), "+OK deleted");
    EXPECT_TRUE(pop.Quit());
    // Every event was used, so no command was left out; what remains or differs is printed on
    // failure.
    EXPECT_TRUE(link.Done()) << link.Left() << link.Mismatch();
    // No step had to wait for a time-out, even with the bytes split.
    EXPECT_EQ(clock.Now().count(), 0);
}

INSTANTIATE_TEST_SUITE_P(WholeAndSplit, Pop3Dialogue, ::testing::Bool());

TEST(Pop3Session, StlsUpgradesAndAsksForTheCapabilitiesAgain) {
    FakeClock clock;
    // The second CAPA belongs to the dialogue: what the server announced before encryption no
    // longer counts after it, so the session has to ask again.
    ScriptedMailLink link(
        clock,
        MailScript{Join(
            {{Greeting}, CapaWithStls, {Client("STLS\r\n"), Server("+OK begin\r\n")}, CapaWithoutStls})});
    Pop3Session pop(link);
    ASSERT_TRUE(pop.Connect("mail.example.org"));
    EXPECT_TRUE(pop.IsTls());
    // The setting names no port, so 110 is filled in. STLS starts on this plain port and encrypts
    // the same connection.
    EXPECT_EQ(link.Transcript()[0], "connect mail.example.org:110");
    EXPECT_TRUE(link.Done()) << link.Left();
}

// The password policy: never in plain text, except to a server on this
// machine or where the user allowed it.
TEST(Pop3Session, ThePasswordGoesOnlyEncryptedToLoopbackOrWhereAllowed) {
    const struct {
        const char* name;
        bool stls;
        bool loopback;
        bool allowed;
        // Whether the login may go out at all; one reason of the three before it is enough.
        bool sent;
    } cases[] = {
        {"STLS offered", true, false, false, true},
        {"plain, server on this machine", false, true, false, true},
        {"plain, allowed for the account", false, false, true, true},
        {"plain, another machine, not allowed", false, false, false, false},
    };
    for (const auto& c : cases) {
        FakeClock clock;
        MailScript script{Join({{Greeting}, c.stls ? CapaWithStls : CapaWithoutStls})};
        // After STLS the list is asked for again, and this time it has no STLS in it.
        if (c.stls)
            script.events = Join({script.events, {Client("STLS\r\n"), Server("+OK\r\n")}, CapaWithoutStls});
        // The login is scripted only where it is expected. In the refused row the script ends with
        // Connect.
        if (c.sent)
            script.events = Join(
                {script.events,
                 {Client("USER ann\r\n"), Server("+OK\r\n"), Client("PASS s3cret\r\n"), Server("+OK\r\n")}});
        script.loopback = c.loopback;
        ScriptedMailLink link(clock, script);
        Pop3Session pop(link, {.allowPlainTextPassword = c.allowed});
        ASSERT_TRUE(pop.Connect("mail.example.org")) << c.name;
        // Starts at a value that the refused row does not expect, so the check below passes only
        // if Login has set it.
        LoginStep reached = LoginStep::Done;
        const MailStatus login = pop.Login("ann", "s3cret", &reached);
        EXPECT_EQ(login.ok(), c.sent) << c.name << ": " << login;
        if (!c.sent) {
            EXPECT_EQ(login.error, MailError::PlainTextPasswordRefused) << c.name;
            EXPECT_EQ(reached, LoginStep::Policy) << c.name;
            // The policy is judged before the first command of the login, so not even the user
            // name leaves.
            EXPECT_EQ(link.Sent().find("USER"), std::string::npos) << c.name;
        }
        // This holds for the STLS row too: the link records what the session hands it, not the
        // encrypted bytes.
        EXPECT_EQ(link.Sent().find("s3cret") != std::string::npos, c.sent) << c.name;
        EXPECT_TRUE(link.Done()) << c.name << link.Left();
    }
}

TEST(Pop3Session, ARefusedUserIsToldFromARefusedPasswordAndFromNoReply) {
    const struct {
        const char* name;
        std::vector<MailEvent> events;
        MailError error;
        // The step the login had come to. It tells a time-out after USER from a loss of the
        // connection after PASS, which the error alone would not place.
        LoginStep reached;
    } cases[] = {
        {"user refused",
         {Client("USER ann\r\n"), Server("-ERR who?\r\n")},
         MailError::UserRefused,
         LoginStep::User},
        {"no reply to USER", {Client("USER ann\r\n"), Silence()}, MailError::TimedOut, LoginStep::User},
        {"password refused",
         {Client("USER ann\r\n"), Server("+OK\r\n"), Client("PASS s3cret\r\n"), Server("-ERR [AUTH] no\r\n")},
         MailError::PasswordRefused,
         LoginStep::Pass},
        {"no reply to PASS",
         {Client("USER ann\r\n"), Server("+OK\r\n"), Client("PASS s3cret\r\n"), testsupport::Closed()},
         MailError::ConnectionClosed,
         LoginStep::Pass},
    };
    for (const auto& c : cases) {
        FakeClock clock;
        MailScript script{Join({{Greeting}, c.events})};
        script.loopback = true;
        ScriptedMailLink link(clock, script);
        // Without TLS the session does not ask for capabilities, so the script can go from the
        // greeting straight to USER.
        Pop3Session pop(link, {.tls = TlsPolicy::Never});
        ASSERT_TRUE(pop.Connect("127.0.0.1"));
        LoginStep reached = LoginStep::Done;
        const MailStatus login = pop.Login("ann", "s3cret", &reached);
        EXPECT_EQ(login.error, c.error) << c.name << ": " << login;
        EXPECT_EQ(reached, c.reached) << c.name;
    }
}

// A server may echo the password in its refusal, in another case or split by
// control bytes: the refusal of PASS is never passed on beyond its status
// word and a reason of the session's own, and later replies have every such
// form masked.
TEST(Pop3Session, NoFormOfThePasswordComesBackInWhatTheSessionReturns) {
    const struct {
        std::string reply;
        // Built from known parts only. A code such as [AUTH] or [IN-USE] is kept, but "[X-OWN
        // s3cretPW]" is dropped, since it holds the password itself. The reason follows the code
        // or the word "password" in the reply; a line with neither, even "garbage", gives the
        // general one after "-ERR".
        std::string shown;
    } refusals[] = {
        {"-ERR [AUTH] wrong password s3cretPW", "-ERR [AUTH] The password was refused."},
        {"-ERR password=S3CRETPW", "-ERR The password was refused."},
        {"-ERR s3cretP\x01W is not it", "-ERR The login was refused."},
        {"-ERR [IN-USE] s3cretpw in use", "-ERR [IN-USE] The mailbox is in use."},
        {"-ERR [SYS/TEMP] later", "-ERR [SYS/TEMP] The server has a passing problem."},
        {"-ERR [X-OWN s3cretPW] oops", "-ERR The login was refused."},
        {"garbage", "-ERR The login was refused."},
    };
    for (const auto& r : refusals) {
        FakeClock clock;
        MailScript script{{Greeting, Client("USER ann\r\n"), Server("+OK\r\n"), Client("PASS s3cretPW\r\n"),
                           Server(r.reply + "\r\n")}};
        script.loopback = true;
        ScriptedMailLink link(clock, script);
        Pop3Session pop(link, {.tls = TlsPolicy::Never});
        ASSERT_TRUE(pop.Connect("127.0.0.1"));
        const MailStatus login = pop.Login("ann", "s3cretPW");
        // The error is the same for each refusal of PASS, also for a mailbox in use or a passing
        // problem. Only the shown reason tells these apart.
        EXPECT_EQ(login.error, MailError::PasswordRefused) << r.reply;
        EXPECT_EQ(login.reply, r.shown) << r.reply;
        // The line as it came must not be reachable by this way either.
        EXPECT_EQ(pop.LastReply(), r.shown) << r.reply;
        EXPECT_EQ(login.text, "The POP3 server refused the password. The server answered: " + r.shown);
    }
    // After the login: any case, control bytes inside.
    FakeClock clock;
    // The reply to STAT holds the password in three forms: in another case, with a control byte
    // inside, and with a space inside. Its literal is split after \x02 because the "e" that
    // follows would be read as part of the escape.
    MailScript script{{Greeting, Client("USER ann\r\n"), Server("+OK\r\n"), Client("PASS s3cretPW\r\n"),
                       Server("+OK\r\n"), Client("STAT\r\n"),
                       Server("-ERR S3CRETpw, s3cr\x02"
                              "etPW, s3cret PW\r\n")}};
    script.loopback = true;
    ScriptedMailLink link(clock, script);
    Pop3Session pop(link, {.tls = TlsPolicy::Never});
    ASSERT_TRUE(pop.Connect("127.0.0.1"));
    ASSERT_TRUE(pop.Login("ann", "s3cretPW"));
    const MailStatus stat = pop.Command("STAT");
    // The first two forms are masked. The third stays because a space is not a control byte, so
    // the text is not the password.
    EXPECT_EQ(stat.reply, "-ERR ***, ***, s3cret PW");
    EXPECT_EQ(pop.LastReply(), "-ERR ***, ***, s3cret PW");
}

TEST(Pop3Session, RequiredTlsOnAServerWithoutStlsEndsTheConnection) {
    FakeClock clock;
    ScriptedMailLink link(clock, MailScript{Join({{Greeting}, CapaWithoutStls})});
    Pop3Session pop(link, {.tls = TlsPolicy::Required});
    EXPECT_EQ(pop.Connect("mail.example.org").error, MailError::TlsNotOffered);
    // A connection that could not be encrypted is not left open for a later Login to use.
    EXPECT_FALSE(link.IsOpen());
    // Nothing follows CAPA, neither STLS nor a login.
    EXPECT_EQ(link.Sent(), "CAPA\r\n");
}

TEST(Pop3Session, NegativeAndMissingGreetings) {
    {
        FakeClock clock;
        ScriptedMailLink link(clock, MailScript{{Server("-ERR go away\r\n")}});
        Pop3Session pop(link);
        const MailStatus status = pop.Connect("127.0.0.1");
        EXPECT_EQ(status.error, MailError::Refused);
        EXPECT_EQ(status.reply, "-ERR go away");
    }
    {
        FakeClock clock;
        // The script is empty: the connection succeeds but no greeting comes, so Connect uses up
        // the whole time-out of 10000 ms.
        ScriptedMailLink link(clock, MailScript{{}});
        Pop3Session pop(link, {.timeoutMs = 10000});
        EXPECT_EQ(pop.Connect("127.0.0.1").error, MailError::TimedOut);
        EXPECT_EQ(clock.Now().count(), 10000);
    }
    {
        FakeClock clock;
        // No dialogue is needed here. 99999 is over the highest port, 65535, and "[::1]:110" has
        // more than one colon, so both settings fail as server names.
        ScriptedMailLink link(clock, std::vector<MailScript>{});
        Pop3Session pop(link);
        EXPECT_EQ(pop.Connect("host:99999").error, MailError::BadServerName);
        EXPECT_EQ(pop.Connect("[::1]:110").error, MailError::BadServerName);
    }
}

TEST(Pop3Session, QuitAfterAFailureWaitsOnlyBriefly) {
    FakeClock clock;
    MailScript script{{Greeting, Client("QUIT\r\n"), Silence()}};
    ScriptedMailLink link(clock, script);
    Pop3Session pop(link, {.tls = TlsPolicy::Never, .timeoutMs = 30000});
    ASSERT_TRUE(pop.Connect("127.0.0.1"));
    // The wait given here replaces the 30000 ms of the options for this one reply, so the clock
    // below stops at 2000.
    EXPECT_EQ(pop.Quit(2000).error, MailError::TimedOut);
    EXPECT_EQ(clock.Now().count(), 2000);
    EXPECT_EQ(link.Timeout(), 30000);  // the link's own wait is back
    // Quit closes the connection even if the server never answers.
    EXPECT_FALSE(link.IsOpen());
}

}  // namespace
}  // namespace mail
