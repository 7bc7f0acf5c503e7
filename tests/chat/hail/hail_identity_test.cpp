// SPDX-License-Identifier: MIT
#include "chat/hail/hail_identity.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace chat {
namespace {

// Checks how a mail is recognised as one already seen. SameHail compares two identities,
// FetchedMessageId takes the Message-ID out of a fetched head, and the file functions append
// identities to a bounded list on disk and look them up again. The file test runs in order on one
// file, so each later check depends on the appends before it.
TEST(HailIdentity, TheSameMailByUidlElseByMessageId) {
    const struct {
        HailIdentity a, b;
        bool same;
    } cases[] = {
        {{"u1", "<m@x>"}, {"u1", "<other@x>"}, true},  // the UIDL decides
        {{"u1", "<m@x>"}, {"u2", "<m@x>"}, false},     // two mails with one Message-ID
        {{"", "<m@x>"}, {"u2", "<m@x>"}, true},        // no UIDL on one side: the Message-ID
        {{"", "<m@x>"}, {"", "<n@x>"}, false},
        {{"", ""}, {"", ""}, false},  // nothing to compare
        {{"u1", ""}, {"", ""}, false},
    };
    for (const auto& c : cases) {
        // Both argument orders are tried, because the answer must not depend on which side lacks
        // the UIDL.
        EXPECT_EQ(SameHail(c.a, c.b), c.same)
            << c.a.uid << c.a.messageId << " / " << c.b.uid << c.b.messageId;
        EXPECT_EQ(SameHail(c.b, c.a), c.same);
    }
}

TEST(HailIdentity, TheMessageIdOfAFetchedHead) {
    // The search ends at the blank line behind the headers. The name is matched at the start of a
    // line in any case, a folded value is joined, and surrounding blanks and control characters
    // are dropped.
    EXPECT_EQ(FetchedMessageId("Subject: x\r\nMessage-ID: <a@b>\r\n\r\nMessage-ID: <body@x>\r\n"), "<a@b>");
    EXPECT_EQ(FetchedMessageId("message-id:   <a@b>  \r\n"), "<a@b>");
    EXPECT_EQ(FetchedMessageId("Message-ID:\r\n <folded@b>\r\nSubject: y\r\n"), "<folded@b>");
    EXPECT_EQ(FetchedMessageId("Subject: x\r\n\r\nMessage-ID: <body@x>\r\n"), "");  // the body is no head
    EXPECT_EQ(FetchedMessageId("X-Message-ID: <a@b>\r\n"), "");
    EXPECT_EQ(FetchedMessageId("Message-ID: <a\x01\t@b>\r\n"), "<a@b>");
    EXPECT_EQ(FetchedMessageId("Message-ID: " + std::string(2000, 'x') + "\r\n").size(), IdentityFieldLimit);
}

TEST(HailIdentity, TheFileKeepsTheNewestHundredAndSurvivesDamage) {
    // The process number in the name keeps test runs going on at the same time out of each other's
    // folder.
    const std::string folder = ::testing::TempDir() + "hail-identity-" + std::to_string(::getpid());
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/quillet.ids";
    // A file that does not exist yet counts as "not seen" and is not an error.
    EXPECT_FALSE(IsHailSeen(path, {"u0", ""}));
    std::vector<HailIdentity> first;
    for (int i = 0; i < 60; ++i) first.push_back({"u" + std::to_string(i), "<m" + std::to_string(i) + ">"});
    ASSERT_TRUE(AppendSeenHails(path, first));
    ASSERT_TRUE(AppendSeenHails(path, first));  // 120: the oldest 20 go
    // The 20 dropped records are the first copies of u0 to u19. The second append wrote u0 again,
    // so it is still found.
    EXPECT_TRUE(IsHailSeen(path, {"u0", ""}));
    EXPECT_TRUE(IsHailSeen(path, {"", "<m39>"}));
    // Identities are compared whole: <m59> is in the file, but a longer value beginning the same
    // way is no match.
    EXPECT_FALSE(IsHailSeen(path, {"", "<m59x>"}));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::ifstream in(path);
    // The count also shows that repeats are stored as they come. Were they merged, only 60 records
    // would be left.
    EXPECT_EQ(DecodeSeenHails(std::string(std::istreambuf_iterator<char>(in), {})).size(), SeenHailsLimit);
    // A tab or line break in a value cannot make a second record.
    ASSERT_TRUE(AppendSeenHails(path, std::vector<HailIdentity>{{"a\tb", "<c\nd>"}}));
    EXPECT_TRUE(IsHailSeen(path, {"ab", ""}));
    EXPECT_FALSE(IsHailSeen(path, {"", "d>"}));
    // A line without a tab is a UIDL alone, and an empty line decodes to an empty identity, which
    // SameHail matches with nothing.
    EXPECT_EQ(DecodeSeenHails("only-uid\nu\t<m>\n\n"),
              (std::vector<HailIdentity>{{"only-uid", ""}, {"u", "<m>"}, {"", ""}}));
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace chat
