// SPDX-License-Identifier: MIT
#include "shared/mail/pop3_session.h"

#include <gtest/gtest.h>

#include "tests/support/scripted_mail_peer.h"

namespace mail {
namespace {

using testsupport::PeerStep;
using testsupport::ScriptedMailPeer;

const PeerStep Greeting{"", "+OK POP3 ready\r\n"};
const PeerStep CapaWithoutStls{"CAPA\r\n", "+OK\r\nTOP\r\nUSER\r\nUIDL\r\n.\r\n"};

class Pop3Dialogue : public ::testing::TestWithParam<ScriptedMailPeer::Split> {};

TEST_P(Pop3Dialogue, LoginStatListTopDeleQuit) {
    ScriptedMailPeer peer({Greeting,
                           CapaWithoutStls,
                           {"USER ann\r\n", "+OK\r\n"},
                           {"PASS s3cret\r\n", "+OK logged in\r\n"},
                           {"STAT\r\n", "+OK 2 320\r\n"},
                           {"LIST\r\n", "+OK 2 messages\r\n1 120\r\n2 200\r\n.\r\n"},
                           {"TOP 2 1\r\n", "+OK\r\nSubject: hi\r\n\r\n..dotted\r\n.x\r\n.\r\n"},
                           {"DELE 2\r\n", "+OK deleted\r\n"},
                           {"QUIT\r\n", "+OK bye\r\n"}},
                          GetParam());
    Pop3Session pop({.tls = TlsPolicy::IfOffered, .allowPlainTextPassword = true});
    ASSERT_TRUE(pop.Connect(peer.Server()));
    EXPECT_EQ(pop.Greeting(), "+OK POP3 ready");
    EXPECT_FALSE(pop.IsTls());
    EXPECT_EQ(pop.Capabilities().size(), 3u);
    ASSERT_TRUE(pop.Login("ann", "s3cret"));
    MaildropSize size;
    ASSERT_TRUE(pop.Stat(size));
    EXPECT_EQ(size, (MaildropSize{2, 320}));
    std::vector<MessageSize> messages;
    ASSERT_TRUE(pop.List(messages));
    EXPECT_EQ(messages, (std::vector<MessageSize>{{1, 120}, {2, 200}}));
    std::string text;
    bool cut = true;
    ASSERT_TRUE(pop.Top(2, 1, text, DefaultMaxBody, &cut));
    EXPECT_EQ(text, "Subject: hi\r\n\r\n.dotted\r\nx\r\n");
    EXPECT_FALSE(cut);
    ASSERT_TRUE(pop.Dele(2));
    EXPECT_EQ(pop.LastReply(), "+OK deleted");
    EXPECT_TRUE(pop.Quit());
    EXPECT_EQ(peer.Mismatch(), "");
}

INSTANTIATE_TEST_SUITE_P(WholeAndSplit, Pop3Dialogue,
                         ::testing::Values(ScriptedMailPeer::Split::Whole,
                                           ScriptedMailPeer::Split::EveryByte));

TEST(Pop3Session, ABodyLongerThanAllowedIsCutAndTheDialogueStaysInStep) {
    std::string body;
    for (int i = 0; i < 50; ++i) body += "line " + std::to_string(i) + "\r\n";
    ScriptedMailPeer peer({Greeting,
                           {"RETR 1\r\n", "+OK\r\n" + body + std::string(300, 'z') + "\r\n.\r\n"},
                           {"NOOP\r\n", "+OK still here\r\n"}});
    Pop3Session pop({.tls = TlsPolicy::Never, .maxLine = 100});
    ASSERT_TRUE(pop.Connect(peer.Server()));
    std::string text;
    bool cut = false;
    ASSERT_TRUE(pop.Retr(1, text, 64, &cut));
    EXPECT_TRUE(cut);
    // Whole lines from the start, nothing behind the first line that did not fit.
    EXPECT_EQ(text, "line 0\r\nline 1\r\nline 2\r\nline 3\r\nline 4\r\nline 5\r\nline 6\r\nline 7\r\n");
    ASSERT_TRUE(pop.Command("NOOP"));
    EXPECT_EQ(pop.LastReply(), "+OK still here");
}

TEST(Pop3Session, NoPasswordCrossesAPlainConnectionUnlessAllowed) {
    ScriptedMailPeer peer({Greeting, CapaWithoutStls});
    Pop3Session pop;
    ASSERT_TRUE(pop.Connect(peer.Server()));
    const MailStatus status = pop.Login("ann", "s3cret");
    EXPECT_EQ(status.error, MailError::PlainTextPasswordRefused);
    pop.Close();
    EXPECT_EQ(peer.Received(), "CAPA\r\n");
}

TEST(Pop3Session, RequiredTlsOnAServerWithoutStlsEndsTheConnection) {
    ScriptedMailPeer peer({Greeting, CapaWithoutStls});
    Pop3Session pop({.tls = TlsPolicy::Required});
    const MailStatus status = pop.Connect(peer.Server());
    EXPECT_EQ(status.error, MailError::TlsNotOffered);
    EXPECT_EQ(peer.Received(), "CAPA\r\n");
}

TEST(Pop3Session, ARefusedPasswordNeverShowsThePassword) {
    ScriptedMailPeer peer({Greeting,
                           {"USER ann\r\n", "+OK\r\n"},
                           {"PASS s3cret\r\n", "-ERR [AUTH] wrong password s3cret\r\n"}});
    Pop3Session pop({.tls = TlsPolicy::Never, .allowPlainTextPassword = true});
    ASSERT_TRUE(pop.Connect(peer.Server()));
    const MailStatus status = pop.Login("ann", "s3cret");
    EXPECT_EQ(status.error, MailError::AuthFailed);
    EXPECT_EQ(status.text.find("s3cret"), std::string::npos) << status.text;
    EXPECT_EQ(status.reply.find("s3cret"), std::string::npos) << status.reply;
    EXPECT_NE(status.text.find("-ERR [AUTH] wrong password"), std::string::npos);
}

TEST(Pop3Session, NegativeAndMissingGreetings) {
    {
        ScriptedMailPeer peer({PeerStep{"", "-ERR go away\r\n"}});
        Pop3Session pop;
        const MailStatus status = pop.Connect(peer.Server());
        EXPECT_EQ(status.error, MailError::Refused);
        EXPECT_EQ(status.reply, "-ERR go away");
    }
    {
        Pop3Session pop;
        EXPECT_EQ(pop.Connect("host:99999").error, MailError::BadServerName);
    }
}

}  // namespace
}  // namespace mail
