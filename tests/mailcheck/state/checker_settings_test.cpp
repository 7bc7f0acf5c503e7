// SPDX-License-Identifier: MIT
#include "mailcheck/state/checker_settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "platform/profile/profile_file.h"
#include "shared/secrets/password_store.h"

namespace mailcheck {
namespace {

namespace fs = std::filesystem;

// Checks the settings block byte by byte and the way settings travel through the profile file. The
// block is 21 words of four bytes, lowest byte first, followed by 36 reserved bytes. The first
// tests encode and decode it in memory. The later ones put entries into a profile of their own,
// then load, change and save through functions that share one set of settings. What was stored is
// read back through a separately opened profile.
std::string Word(std::int32_t v) {
    std::string bytes(4, '\0');
    for (int b = 0; b < 4; ++b)
        bytes[b] = static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * b)) & 0xff);
    return bytes;
}

TEST(CheckerBlock, DefaultsByteByByte) {
    // The order of the words is the layout of the block: 21 * 4 + 36 = 120 bytes. Moving a field
    // or changing a default alters stored data and must fail here.
    const std::int32_t words[] = {50, 50, 300, 85, 60, 0, 0, 1, 1, 0, 6, 0, 10, 0, 0, 0, 50, 1, 0, 0, 0};
    std::string expected;
    for (std::int32_t w : words) expected += Word(w);
    expected += std::string(36, '\0');
    EXPECT_EQ(EncodeCheckerBlock(CheckerSettings{}), expected);
}

TEST(CheckerBlock, EveryFieldHasItsOffsetAndReservedBytesComeBackAsRead) {
    std::string bytes;
    // Each word tells its own position: word i holds -1000 * i - 7 and starts at offset 4 * i, so
    // -4007 can only come from word 4 at offset 16. Negative values also show that the sign
    // survives.
    for (int i = 0; i < 21; ++i) bytes += Word(-1000 * i - 7);
    // The reserved bytes all differ, 0xA0 to 0xC3, so a shifted or cleared one shows in the
    // comparison at the end.
    for (int i = 0; i < 36; ++i) bytes += static_cast<char>(0xA0 + i);
    CheckerSettings s;
    ASSERT_TRUE(DecodeCheckerBlock(bytes, s));
    EXPECT_EQ(s.WindowX, -7);
    EXPECT_EQ(s.AutocheckSeconds, -4007);     // offset 16
    EXPECT_EQ(s.NotifyMethod, -8007);         // offset 32
    EXPECT_EQ(s.PopupSuspended, -11007);      // offset 44
    EXPECT_EQ(s.MaxLinesToDownload, -16007);  // offset 64
    EXPECT_EQ(s.HailAction, -20007);          // offset 80
    EXPECT_EQ(s.Reserved[0], 0xA0);
    EXPECT_EQ(EncodeCheckerBlock(s), bytes);
}

TEST(CheckerBlock, OnlyExactly120BytesAreRead) {
    // 84 is the size of the words without the reserved bytes, 119 and 121 miss by one, and 240 is
    // two whole blocks.
    for (std::size_t size : {0u, 84u, 119u, 121u, 240u}) {
        CheckerSettings s;
        EXPECT_FALSE(DecodeCheckerBlock(std::string(size, '\x7f'), s)) << size;
        // A refused block must leave the target untouched, with no fields half filled.
        EXPECT_EQ(s, CheckerSettings{});
    }
}

TEST(CheckerBlock, PopupAutocloseTimeStaysInTheDialogsRange) {
    // A damaged block once made seconds * 1000 overflow.
    const struct {
        std::int32_t seconds;
        int ms;
    } cases[] = {{INT32_MIN, 1000}, {-5, 1000},  {0, 1000},        {1, 1000},         {6, 6000},
                 {60, 60000},       {61, 60000}, {2147484, 60000}, {INT32_MAX, 60000}};
    // Seconds are held to 1 to 60 before they are multiplied. 2147484 * 1000 would be 2147484000,
    // just over the largest 32-bit value 2147483647, so limiting the product afterwards would be
    // too late.
    for (const auto& c : cases) {
        CheckerSettings s;
        s.PopupAutocloseSeconds = c.seconds;
        EXPECT_EQ(PopupAutocloseMs(s), c.ms) << c.seconds;
    }
}

// Gives each test a folder of its own for the profile and the configuration, so no test reads the
// user's settings or those of another test.
class CheckerStore : public ::testing::Test {
protected:
    void SetUp() override {
        // The process number keeps parallel runs apart and the test name keeps tests of one run
        // apart.
        folder_ =
            fs::temp_directory_path() / ("courlet-settings-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that ended early may have left a folder with the same name, and its old entries
        // would spoil the test of a missing profile.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        ::setenv("XDG_CONFIG_HOME", (folder_ / "config").c_str(), 1);
        secrets::SetPasswordProgram("courlet");
        SetCheckerProfileName((folder_ / "COURLET.INI").string());
    }
    void TearDown() override { fs::remove_all(folder_); }
    // Opens the file anew on each call, so the checks see what was stored and not the settings
    // held in memory.
    std::unique_ptr<profile::ProfileFile> Profile() const {
        return profile::ProfileFile::Open((folder_ / "COURLET.INI").string());
    }
    // Writes the account as plain entries. The password goes under MPW, the unsealed key, which a
    // load still accepts.
    void WriteStrings(profile::ProfileFile& p) const {
        p.WriteString("COURLET", "MAILSERVER", "pop.example.org:995");
        p.WriteString("COURLET", "USERNAME", "ann");
        p.WriteString("COURLET", "MPW", "plain pw");
        p.WriteString("COURLET", "FQQLPATH", "/opt/vantrel");
    }
    fs::path folder_;
};

TEST_F(CheckerStore, AMissingProfileGivesTheDefaults) {
    const CheckerSettings s = LoadCheckerSettings();
    EXPECT_EQ(s, CheckerSettings{});
    EXPECT_FALSE(s.Complete());
}

TEST_F(CheckerStore, ABlockOfAnotherSizeDropsTheStringsToo) {
    auto p = Profile();
    // The block is one byte short. The strings written next are valid, yet the load must give up
    // on the whole profile and not mix them with default numbers.
    p->WriteData("Courlet", "WINPOS", std::string(119, '\x01'));
    WriteStrings(*p);
    EXPECT_EQ(LoadCheckerSettings(), CheckerSettings{});
}

TEST_F(CheckerStore, APlainPasswordIsUsedAndSealedByTheNextSave) {
    auto p = Profile();
    CheckerSettings stored;
    stored.AutocheckSeconds = 15;
    // Marks the last reserved byte, so the comparison after the save notices if the block is
    // rebuilt without it.
    stored.Reserved[35] = 0x5a;
    p->WriteData("Courlet", "WINPOS", EncodeCheckerBlock(stored));
    WriteStrings(*p);
    const CheckerSettings s = LoadCheckerSettings();
    EXPECT_EQ(s.AutocheckSeconds, 15);
    EXPECT_EQ(s.MailServer, "pop.example.org:995");
    EXPECT_EQ(s.Password, "plain pw");
    EXPECT_EQ(s.ChatFolder, "/opt/vantrel");
    EXPECT_TRUE(s.Complete());

    // The save moves the password: the plain entry disappears and a sealed one appears that does
    // not contain the plain text. Loading again must still give the same password.
    ASSERT_TRUE(SaveCheckerSettings());
    const auto read = Profile()->Read();
    EXPECT_FALSE(read.Data("COURLET", "MPW").has_value());
    const auto sealed = read.Data("COURLET", "MPW.sealed");
    ASSERT_TRUE(sealed.has_value());
    EXPECT_EQ(sealed->find("plain pw"), std::string::npos);
    EXPECT_EQ(read.Data("Courlet", "WINPOS"), EncodeCheckerBlock(stored));  // reserved bytes as read
    EXPECT_EQ(LoadCheckerSettings().Password, "plain pw");
}

TEST_F(CheckerStore, AnEmptyPasswordRemovesTheSealedOne) {
    ChangeCheckerSettings([](CheckerSettings& s) { s.Password = "one"; });
    LoadCheckerSettings();  // opens the profile for the saves
    // Set again because the load above took its values from a profile that holds no password yet.
    ChangeCheckerSettings([](CheckerSettings& s) { s.Password = "one"; });
    ASSERT_TRUE(SaveCheckerSettings());
    EXPECT_TRUE(Profile()->Read().Data("COURLET", "MPW.sealed").has_value());
    ChangeCheckerSettings([](CheckerSettings& s) { s.Password.clear(); });
    ASSERT_TRUE(SaveCheckerSettings());
    EXPECT_FALSE(Profile()->Read().Data("COURLET", "MPW.sealed").has_value());
    // After clearing, the plain entry exists with an empty value. It is not missing, as it is
    // after a password has been sealed.
    EXPECT_EQ(Profile()->Read().Data("COURLET", "MPW"), "");
}

// The account's "allow the password without encryption": off unless the
// profile says "1" under its own key; the block keeps its 120 bytes.
TEST_F(CheckerStore, PlainTextPasswordsAreAllowedOnlyUnderTheirOwnKey) {
    auto p = Profile();
    p->WriteData("Courlet", "WINPOS", EncodeCheckerBlock(CheckerSettings{}));
    WriteStrings(*p);
    EXPECT_FALSE(LoadCheckerSettings().AllowPlainTextPassword);
    p->WriteString("COURLET", "PLAINPASSWORD", "yes");
    EXPECT_FALSE(LoadCheckerSettings().AllowPlainTextPassword);
    p->WriteString("COURLET", "PLAINPASSWORD", "1");
    EXPECT_TRUE(LoadCheckerSettings().AllowPlainTextPassword);

    ChangeCheckerSettings([](CheckerSettings& s) { s.AllowPlainTextPassword = false; });
    ASSERT_TRUE(SaveCheckerSettings());
    // Off is stored by removing the key and not by writing "0", so a profile that never had the
    // key means the same.
    EXPECT_FALSE(Profile()->Read().Data("COURLET", "PLAINPASSWORD").has_value());
    ChangeCheckerSettings([](CheckerSettings& s) { s.AllowPlainTextPassword = true; });
    ASSERT_TRUE(SaveCheckerSettings());
    EXPECT_EQ(Profile()->Read().Data("COURLET", "PLAINPASSWORD"), "1");
    EXPECT_EQ(Profile()->Read().Data("Courlet", "WINPOS")->size(), CheckerBlockSize);
    EXPECT_TRUE(LoadCheckerSettings().AllowPlainTextPassword);
}

}  // namespace
}  // namespace mailcheck
