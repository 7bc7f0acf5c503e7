// SPDX-License-Identifier: MIT
#include "chat/state/settings.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <thread>

#include "chat/state/settings_block.h"
#include "platform/profile/profile_file.h"
#include "settings_test_support.h"
#include "shared/secrets/password_store.h"

namespace chat {
namespace {

using namespace secrets;

namespace fs = std::filesystem;

// Drives the global Settings record through LoadSettings and SaveSettings against real files in a
// temporary folder. OpenProfile reaches the same profile through a separate object, to plant
// values or to see what a save stored, while FileText and KeysInFile look at the raw text.
// CloseSettingsProfile followed by LoadSettings plays the part of a new program run. Messages
// meant for the user land in notices_, so tests can count them. Settings, the profile name and the
// notice handler are global, which is why tests set what they rely on.
class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetPasswordNoticeHandler([this](const std::string& message) { notices_.push_back(message); });
    }

    // The profile as another program would write it.
    std::unique_ptr<profile::ProfileFile> OpenProfile() const {
        return profile::ProfileFile::Open(folder_.Profile().string());
    }
    static std::string Block(std::size_t size) {
        // ReceivePort (offset 16) is 0x1a0b where the block reaches it.
        std::string block(size, '\0');
        // The low byte comes first, so 0b 1a reads as 0x1a0b. The size check is needed because
        // replace throws when position 16 lies beyond the end of a shorter string.
        if (size >= 20) block.replace(16, 2, "\x0b\x1a");
        return block;
    }
    // The "key=" names of the lines of the profile, in file order.
    std::vector<std::string> KeysInFile() const {
        std::istringstream lines(SettingsFolder::FileText(folder_.Profile()));
        std::vector<std::string> keys;
        for (std::string line; std::getline(lines, line);) {
            // Cuts at the first "=", so a value may hold more of them. Lines without one, such as
            // the section header, are dropped.
            const std::size_t equals = line.find('=');
            if (equals != std::string::npos) keys.push_back(line.substr(0, equals));
        }
        return keys;
    }

    SettingsFolder folder_;
    std::vector<std::string> notices_;
};

TEST_F(SettingsStoreTest, ANewProfileGivesTheDefaultsAndTheSaveWritesTheWholeRecordInSaveOrder) {
    // Values left in memory must not survive the load of a new profile.
    Settings.Nickname.Set("left over");
    Settings.StartPhrasesAtStartup = 1;
    LoadSettings();
    EXPECT_TRUE(fs::exists(folder_.Profile()));
    // A profile that could be created gives 0 here; one that cannot be opened at all gives 1, as a
    // later test shows.
    EXPECT_EQ(Settings.StartPhrasesAtStartup, 0);
    EXPECT_EQ(Settings.HailListenLevel, 3);
    EXPECT_EQ(Settings.ReceivePort, 6667);
    EXPECT_EQ(Settings.TransmitPort, 6667);
    EXPECT_EQ(Settings.FilePort, 21);
    EXPECT_EQ(Settings.DirectHailPort, 8893);
    EXPECT_EQ(Settings.MonitorIntervalSeconds, 10);
    EXPECT_EQ(Settings.UnhideWhenHailed, -1);
    EXPECT_EQ(Settings.Nickname.Get(), "");

    SaveSettings();
    // 60 words of 4 bytes.
    EXPECT_EQ(OpenProfile()->QuerySize("Quillet", "WINPOS"), 240u);
    const std::vector<std::string> saveOrder = {
        "WINPOS",     "MAILSERVER", "USERNAME", "NICKNAME",  "MPW",      "MAILSERVER2",
        "USERNAME2",  "MPW2",       "RTNAME",   "RTEMA",     "DEFDLDIR", "DEFULDIR",
        "ENTRY1FONT", "ENTRY2FONT", "PEXEFILE", "PPASSWORD", "PUSERID"};
    // The comparison is exact, so it also shows that empty passwords are stored under their plain
    // keys and that POPPLAIN is absent.
    EXPECT_EQ(KeysInFile(), saveOrder);
    EXPECT_FALSE(fs::exists(folder_.KeyFile()));  // no password, no key
}

TEST_F(SettingsStoreTest, TheRecordRoundTripsThroughTheProfileWithTheBlockByteForByte) {
    LoadSettings();
    for (std::size_t n = 0; n < SettingsBlockWords; ++n) {
        // Gives the words different values, with every third one negated: word 2 is 2000006, word
        // 3 is -3000009. The largest, 59 * 1000003, still fits in 32 bits.
        SettingsBlockWord(Settings, n) = static_cast<std::int32_t>(n * 1000003) * (n % 3 == 0 ? -1 : 1);
    }
    Settings.PopServer.Set("pop.example.org");
    Settings.PopAddress.Set("ann@example.org");
    Settings.PopPassword.Set("pop secret");
    Settings.SmtpServer.Set("smtp.example.org");
    // The comma and quotes here, and the semicolon, equals sign, leading "@" and non-ASCII byte
    // below, could be mistaken for the file's own syntax and must come back unchanged.
    Settings.SmtpAddress.Set("ann@example.org, \"Ann\"");
    Settings.SmtpPassword.Set("smtp;secret=");
    Settings.Nickname.Set("@nn");
    Settings.ReplyToName.Set("Ann \xc9lise");
    Settings.ReplyToAddress.Set("reply@example.org");
    Settings.DownloadDir.Set("/home/ann/Down loads");
    Settings.UploadDir.Set("/home/ann/up");
    Settings.LocalFont.Set("10.Helv Bold");
    Settings.RemoteFont.Set("8.Tms Rmn");
    Settings.PgpProgram.Set("/usr/bin/pgp");
    Settings.PgpPassPhrase.Set("pass phrase");
    Settings.PgpUserId.Set("Ann <ann@example.org>");
    SaveSettings();

    SettingsBlock expected{};
    for (std::size_t n = 0; n < SettingsBlockWords; ++n) {
        const auto value =
            static_cast<std::uint32_t>(static_cast<std::int32_t>(n * 1000003) * (n % 3 == 0 ? -1 : 1));
        // The expected bytes are put together by hand, so a mistake in EncodeSettingsBlock cannot
        // hide itself.
        for (std::size_t b = 0; b < 4; ++b) expected[4 * n + b] = static_cast<std::uint8_t>(value >> (8 * b));
    }
    EXPECT_EQ(OpenProfile()->QueryData("Quillet", "WINPOS"), std::string(expected.begin(), expected.end()));

    // Changes the record in memory, so that the values checked after the load can only come from
    // the file.
    ApplyBlockDefaults(Settings, 0);
    Settings.Nickname.Set("changed");
    Settings.PgpPassPhrase.Set("changed");
    CloseSettingsProfile();
    LoadSettings();
    EXPECT_EQ(EncodeSettingsBlock(Settings), expected);
    EXPECT_EQ(Settings.PopServer.Get(), "pop.example.org");
    EXPECT_EQ(Settings.PopPassword.Get(), "pop secret");
    EXPECT_EQ(Settings.SmtpAddress.Get(), "ann@example.org, \"Ann\"");
    EXPECT_EQ(Settings.SmtpPassword.Get(), "smtp;secret=");
    EXPECT_EQ(Settings.Nickname.Get(), "@nn");
    EXPECT_EQ(Settings.ReplyToName.Get(), "Ann \xc9lise");
    EXPECT_EQ(Settings.DownloadDir.Get(), "/home/ann/Down loads");
    EXPECT_EQ(Settings.LocalFont.Get(), "10.Helv Bold");
    EXPECT_EQ(Settings.RemoteFont.Get(), "8.Tms Rmn");
    EXPECT_EQ(Settings.PgpPassPhrase.Get(), "pass phrase");
    EXPECT_EQ(Settings.PgpUserId.Get(), "Ann <ann@example.org>");
    EXPECT_TRUE(notices_.empty());

    // Searches the raw file text: the passwords came back above, yet none may be readable in it.
    const std::string text = SettingsFolder::FileText(folder_.Profile());
    for (const char* secret : {"pop secret", "smtp;secret", "pass phrase"}) {
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    }
}

// The account's "allow the password without encryption" (POP3): its own key,
// written only once allowed, so the block keeps its 240 bytes and a profile
// of a program that never offered the choice keeps its keys.
TEST_F(SettingsStoreTest, PlainTextPopPasswordsAreAllowedOnlyUnderTheirOwnKey) {
    LoadSettings();
    EXPECT_EQ(Settings.AllowPlainPopPassword, 0);
    Settings.AllowPlainPopPassword = 1;
    SaveSettings();
    EXPECT_EQ(OpenProfile()->QueryString("Quillet", "POPPLAIN", "", 8), "1");
    EXPECT_EQ(OpenProfile()->QuerySize("Quillet", "WINPOS"), 240u);
    // Memory and file now disagree, and the load must take the file's value.
    Settings.AllowPlainPopPassword = 0;
    LoadSettings();
    EXPECT_EQ(Settings.AllowPlainPopPassword, 1);
    // Saving the setting when it is off removes the key instead of writing a 0.
    Settings.AllowPlainPopPassword = 0;
    SaveSettings();
    const std::vector<std::string> keys = KeysInFile();
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "POPPLAIN"), 0);
    // A text other than the "1" that a save writes does not allow plain passwords.
    OpenProfile()->WriteString("Quillet", "POPPLAIN", "true");
    LoadSettings();
    EXPECT_EQ(Settings.AllowPlainPopPassword, 0);
}

TEST_F(SettingsStoreTest, ABlockOfAnotherSizeGivesAllDefaultsAndIgnoresTheStrings) {
    // 239 and 241 are the nearest sizes on either side of 240, so the size has to match exactly.
    for (const std::size_t size : {std::size_t{0}, std::size_t{200}, std::size_t{239}, std::size_t{241}}) {
        {
            const auto profile = OpenProfile();
            profile->WriteData("Quillet", "WINPOS", Block(size));
            profile->WriteString("Quillet", "NICKNAME", "stored nick");
            profile->WriteString("Quillet", "MPW", "stored password");
        }
        // Neither the defaults nor the planted strings equal these values, so each possible source
        // of a wrong result can be told apart.
        Settings.ReceivePort = 1;
        Settings.Nickname.Set("in memory");
        Settings.PopPassword.Set("in memory");
        CloseSettingsProfile();
        LoadSettings();
        EXPECT_EQ(Settings.ReceivePort, 6667) << size;
        EXPECT_EQ(Settings.StartPhrasesAtStartup, 0) << size;
        EXPECT_EQ(Settings.Nickname.Get(), "") << size;
        EXPECT_EQ(Settings.PopPassword.Get(), "") << size;
    }
}

TEST_F(SettingsStoreTest, AMissingBlockGivesTheDefaultsToo) {
    // The profile exists and holds a string, but without WINPOS it counts as a record that did not
    // load, and the nickname is ignored.
    OpenProfile()->WriteString("Quillet", "NICKNAME", "stored nick");
    LoadSettings();
    EXPECT_EQ(Settings.Nickname.Get(), "");
    EXPECT_EQ(Settings.HailListenLevel, 3);
    EXPECT_EQ(Settings.StartPhrasesAtStartup, 0);
}

// A fresh record holds 3; the program runs with 2. The account dialog and
// the mail monitor load the settings while it runs: once that brought the 3
// back, and the Hail button stayed off after the next hail.
TEST_F(SettingsStoreTest, TheHailListenLevelTheProgramRunsWithSurvivesEveryLoad) {
    LoadSettings();  // a new profile: nothing stored yet
    ASSERT_EQ(Settings.HailListenLevel, 3);
    // From here on the level belongs to the running process: loads keep it instead of taking the
    // stored or default one.
    SetRunningHailListenLevel(RunningHailListenLevel);
    EXPECT_EQ(Settings.HailListenLevel, 2);
    LoadSettings();
    EXPECT_EQ(Settings.HailListenLevel, 2);

    // A stored record with 3 (written before the level was set), and another
    // value changed in the file meanwhile: that one is taken, the level kept.
    ForgetRunningHailListenLevel();
    // With the running level forgotten, this load brings back the default of 3, and the save puts
    // it into the file.
    LoadSettings();
    SaveSettings();
    SetRunningHailListenLevel(RunningHailListenLevel);
    OpenProfile()->WriteString("Quillet", "NICKNAME", "stored nick");
    // Repeated, since one load must not use up the kept level.
    for (int check = 0; check < 3; ++check) {
        LoadSettings();
        EXPECT_EQ(Settings.HailListenLevel, 2) << check;
        EXPECT_EQ(Settings.Nickname.Get(), "stored nick") << check;
    }
    // A save writes the running level; a process that has not set one reads it.
    SaveSettings();
    // Now the value can only come from the file, which shows that the save stored 2.
    ForgetRunningHailListenLevel();
    LoadSettings();
    EXPECT_EQ(Settings.HailListenLevel, 2);
}

TEST_F(SettingsStoreTest, StringsAreCutToTheirBuffers) {
    {
        const auto profile = OpenProfile();
        profile->WriteData("Quillet", "WINPOS", Block(240));
        // Five characters too many for a font, which keeps 95; the next line has exactly 95 and
        // must stay whole.
        profile->WriteString("Quillet", "ENTRY1FONT", std::string(100, 'F'));
        profile->WriteString("Quillet", "ENTRY2FONT", std::string(95, 'G'));
        profile->WriteString("Quillet", "NICKNAME", std::string(300, 'n'));
        // The explicit length of 10 carries the zero byte and the text behind it into the file.
        // Reading must stop at the zero.
        profile->WriteData("Quillet", "RTNAME", std::string("Ann\0hidden", 10));
    }
    LoadSettings();
    EXPECT_EQ(Settings.LocalFont.Get(), std::string(95, 'F'));
    EXPECT_EQ(Settings.RemoteFont.Get(), std::string(95, 'G'));
    EXPECT_EQ(Settings.Nickname.Get(), std::string(259, 'n'));
    EXPECT_EQ(Settings.ReplyToName.Get(), "Ann");
    // The block has the right size, so its port is used and not the default.
    EXPECT_EQ(Settings.ReceivePort, 0x1a0b);
}

TEST_F(SettingsStoreTest, APlainPasswordIsUsedAndIsGoneFromTheFileAfterTheNextSave) {
    {
        const auto profile = OpenProfile();
        profile->WriteData("Quillet", "WINPOS", Block(240));
        // Planted under the plain keys, as a profile with unprotected passwords holds them.
        profile->WriteString("Quillet", "MPW", "hunter2-pop");
        profile->WriteString("Quillet", "MPW2", "hunter2-smtp");
        profile->WriteString("Quillet", "PPASSWORD", "hunter2-pgp");
    }
    LoadSettings();
    EXPECT_EQ(Settings.PopPassword.Get(), "hunter2-pop");
    EXPECT_EQ(Settings.SmtpPassword.Get(), "hunter2-smtp");
    EXPECT_EQ(Settings.PgpPassPhrase.Get(), "hunter2-pgp");

    SaveSettings();
    const std::string text = SettingsFolder::FileText(folder_.Profile());
    EXPECT_EQ(text.find("hunter2"), std::string::npos) << text;
    const std::vector<std::string> keys = KeysInFile();
    // Each plain key must be gone and its ".sealed" key present exactly once.
    for (const char* key : {"MPW", "MPW2", "PPASSWORD"}) {
        EXPECT_EQ(std::count(keys.begin(), keys.end(), key), 0) << key;
        EXPECT_EQ(std::count(keys.begin(), keys.end(), std::string(key) + ".sealed"), 1) << key;
    }

    struct stat info {};
    ASSERT_EQ(::stat(folder_.KeyFile().c_str(), &info), 0);
    // The mask drops the file type bits. The key may be read and written by its owner alone, and
    // its folder is closed to others as well.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_size, 32);
    ASSERT_EQ(::stat(folder_.KeyFile().parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // Emptied in memory only, without a save, so the next load has to open the sealed value.
    Settings.PopPassword.Set("");
    CloseSettingsProfile();
    LoadSettings();
    EXPECT_EQ(Settings.PopPassword.Get(), "hunter2-pop");
    EXPECT_EQ(Settings.PgpPassPhrase.Get(), "hunter2-pgp");

    // Saving again without a change leaves the file exactly as it was.
    SaveSettings();
    // This requires that an unchanged password keeps its stored sealed value byte for byte.
    EXPECT_EQ(SettingsFolder::FileText(folder_.Profile()), text);
}

TEST_F(SettingsStoreTest, AnEmptiedPasswordLeavesNoSealedValueBehind) {
    LoadSettings();
    Settings.SmtpPassword.Set("smtp secret");
    SaveSettings();
    // An empty password after a successful load means that the user removed it, so the sealed
    // value goes and the plain key is left empty. Compare the passwords that could not be opened,
    // which a save must keep.
    Settings.SmtpPassword.Set("");
    SaveSettings();
    const auto profile = OpenProfile();
    EXPECT_FALSE(profile->QueryData("Quillet", "MPW2.sealed").has_value());
    EXPECT_EQ(profile->QueryData("Quillet", "MPW2"), "");
}

TEST_F(SettingsStoreTest, ALostKeyGivesEmptyPasswordsAndOneMessage) {
    LoadSettings();
    Settings.PopPassword.Set("pop secret");
    Settings.PgpPassPhrase.Set("pgp secret");
    Settings.Nickname.Set("Ann");
    SaveSettings();
    fs::remove(folder_.KeyFile());

    for (int load = 0; load < 3; ++load) {
        // The old password in memory must give way to an empty one when the stored value cannot be
        // opened.
        Settings.PopPassword.Set("in memory");
        LoadSettings();
        EXPECT_EQ(Settings.PopPassword.Get(), "");
        EXPECT_EQ(Settings.PgpPassPhrase.Get(), "");
        EXPECT_EQ(Settings.Nickname.Get(), "Ann");
    }
    // Three loads with two unreadable passwords each still make a single message, and it names the
    // key file.
    ASSERT_EQ(notices_.size(), 1u);
    EXPECT_NE(notices_[0].find(folder_.KeyFile().string()), std::string::npos) << notices_[0];
    EXPECT_FALSE(fs::exists(folder_.KeyFile()));  // reading never makes a new key
}

TEST_F(SettingsStoreTest, TheNoticeIsGivenWithTheStoreFree) {
    LoadSettings();
    Settings.PopPassword.Set("pop secret");
    SaveSettings();
    fs::remove(folder_.KeyFile());
    // The window layer's notice waits for the user, who may meanwhile cause a
    // save on another thread; here the handler itself uses the store.
    int told = 0;
    // The handler calls back into the store. If the notice were given while the store held its
    // lock, a save or load from here could wait for itself forever.
    SetPasswordNoticeHandler([&](const std::string&) {
        ++told;
        Settings.Nickname.Set("Ann");
        SaveSettings();
        LoadSettings();
    });
    LoadSettings();
    // The load inside the handler meets the same unreadable password, yet must not call the
    // handler again.
    EXPECT_EQ(told, 1);
    EXPECT_EQ(OpenProfile()->QueryString("Quillet", "NICKNAME", "", 260), "Ann");
}

TEST_F(SettingsStoreTest, AKeyThatDoesNotMatchGivesEmptyPasswordsToo) {
    LoadSettings();
    Settings.SmtpPassword.Set("smtp secret");
    SaveSettings();
    fs::remove(folder_.KeyFile());
    // Sealing makes a key when there is none, so a key file exists again but is not the one the
    // stored password was sealed with.
    ASSERT_TRUE(SealPassword("makes a new key").has_value());
    LoadSettings();
    EXPECT_EQ(Settings.SmtpPassword.Get(), "");
    EXPECT_EQ(notices_.size(), 1u);
}

TEST_F(SettingsStoreTest, APasswordThatCannotBeProtectedIsNotWrittenAtAll) {
    LoadSettings();
    // A plain file takes the place of the folder, so no key can be created and sealing must fail.
    std::ofstream(folder_.Root() / "config") << "a file where the key folder should be";
    Settings.PopPassword.Set("hunter2-pop");
    Settings.Nickname.Set("Ann");
    SaveSettings();
    SaveSettings();
    const auto profile = OpenProfile();
    // No fallback to plain text: the password is left out while the nickname from the same save is
    // stored.
    EXPECT_EQ(SettingsFolder::FileText(folder_.Profile()).find("hunter2"), std::string::npos);
    EXPECT_EQ(profile->QueryString("Quillet", "NICKNAME", "", 260), "Ann");
    ASSERT_EQ(notices_.size(), 1u);
}

TEST_F(SettingsStoreTest, AProfileThatCannotBeOpenedIsRetriedAtSaveAndElseKeptInMemory) {
    const fs::path folder = folder_.Root() / "later";
    // The parent folder does not exist yet, so the profile can be neither opened nor created.
    ProfileFileName.Set((folder / "VANTREL.INI").string());
    LoadSettings();
    // This default differs from the 0 of a freshly created profile.
    EXPECT_EQ(Settings.StartPhrasesAtStartup, 1);
    EXPECT_EQ(Settings.ReceivePort, 6667);

    Settings.Nickname.Set("Ann");
    SaveSettings();  // still no folder: nothing is written anywhere
    // Counts the entries of the root folder: the failed save must not have created the missing
    // folder or a file beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_.Root()), fs::directory_iterator()), 0);
    EXPECT_EQ(Settings.Nickname.Get(), "Ann");

    fs::create_directory(folder);
    // The save tries to open the profile again and now writes the nickname kept in memory since
    // the failed one.
    SaveSettings();
    const auto profile = profile::ProfileFile::Open((folder / "VANTREL.INI").string());
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->QueryString("Quillet", "NICKNAME", "", 260), "Ann");
    EXPECT_EQ(profile->QuerySize("Quillet", "WINPOS"), 240u);
}

TEST_F(SettingsStoreTest, SealedPasswordsThatCannotBeOpenedStayUntilNewOnesAreEntered) {
    LoadSettings();
    Settings.PopPassword.Set("pop secret");
    Settings.SmtpPassword.Set("smtp secret");
    Settings.PgpPassPhrase.Set("pgp secret");
    SaveSettings();
    // Moved aside instead of deleted, so the same key can come back later.
    const fs::path keptKey = folder_.Root() / "password.key.kept";
    fs::rename(folder_.KeyFile(), keptKey);

    // A run without the key: the passwords cannot be read, and a plain quit
    // saves the record.
    CloseSettingsProfile();
    LoadSettings();
    EXPECT_EQ(Settings.PopPassword.Get(), "");
    Settings.Nickname.Set("Ann");
    SaveSettings();
    const auto profile = OpenProfile();
    // The passwords are empty in memory only because they could not be opened. A save must not
    // take that for a removal and delete the sealed values.
    for (const char* key : {"MPW.sealed", "MPW2.sealed", "PPASSWORD.sealed"}) {
        EXPECT_TRUE(profile->QueryData("Quillet", key).has_value()) << key;
    }

    // The key is back: so are the passwords.
    fs::rename(keptKey, folder_.KeyFile());
    CloseSettingsProfile();
    LoadSettings();
    EXPECT_EQ(Settings.PopPassword.Get(), "pop secret");
    EXPECT_EQ(Settings.SmtpPassword.Get(), "smtp secret");
    EXPECT_EQ(Settings.PgpPassPhrase.Get(), "pgp secret");
    EXPECT_EQ(Settings.Nickname.Get(), "Ann");

    // A password entered anew replaces its sealed value; the others stay.
    fs::rename(folder_.KeyFile(), keptKey);
    // Loading without the key comes first, so the store holds unreadable passwords when only one
    // of them is entered anew.
    LoadSettings();
    const std::optional<std::string> pgpBefore = profile->QueryData("Quillet", "PPASSWORD.sealed");
    Settings.SmtpPassword.Set("new smtp secret");
    SaveSettings();
    CloseSettingsProfile();
    LoadSettings();
    // The old key is still moved away, so this one was sealed with a new key. The other two were
    // sealed with the old key: the mail password stays unreadable, and the PGP value must keep its
    // exact bytes.
    EXPECT_EQ(Settings.SmtpPassword.Get(), "new smtp secret");
    EXPECT_EQ(Settings.PopPassword.Get(), "");
    EXPECT_EQ(profile->QueryData("Quillet", "PPASSWORD.sealed"), pgpBefore);
}

TEST_F(SettingsStoreTest, AProfileThatDidNotLoadIsKeptAsACopyBeforeTheFirstSaveOverIt) {
    // The explicit length is needed because the text holds zero bytes, at the first of which a C
    // string would end.
    const std::string damaged("\x89PNG\r\n\x1a\n\0\0garbage[Quillet\n\xff\xfe", 24);
    // A readable profile, but its block has 5 bytes instead of 240, so it counts as not loaded as
    // well.
    const std::string otherBlock = "[Quillet]\nWINPOS=@ByteArray(short)\nMAILSERVER=pop.example.org\n";
    for (const std::string& old : {damaged, otherBlock}) {
        // Each round starts without a copy, so its own goes to the first name.
        fs::remove(folder_.Root() / "VANTREL.INI.bak");
        std::ofstream(folder_.Profile(), std::ios::binary | std::ios::trunc) << old;
        notices_.clear();
        // Installed again for each round, since each one expects its own single message.
        SetPasswordNoticeHandler([this](const std::string& message) { notices_.push_back(message); });
        CloseSettingsProfile();
        LoadSettings();
        EXPECT_EQ(Settings.ReceivePort, 6667);
        Settings.Nickname.Set("Ann");
        SaveSettings();
        SaveSettings();
        // After two saves the copy still holds the old bytes, so the second save did not replace
        // it with the profile the first had written.
        EXPECT_EQ(SettingsFolder::FileText(folder_.Root() / "VANTREL.INI.bak"), old);
        EXPECT_EQ(OpenProfile()->QueryString("Quillet", "NICKNAME", "", 260), "Ann");
        ASSERT_EQ(notices_.size(), 1u);
        EXPECT_NE(notices_[0].find("VANTREL.INI.bak"), std::string::npos) << notices_[0];
    }
    // An earlier copy is never overwritten; a profile that loads needs none.
    std::ofstream(folder_.Profile(), std::ios::binary | std::ios::trunc) << damaged;
    CloseSettingsProfile();
    LoadSettings();
    SaveSettings();
    // The copy of the second round stays as it is, and the newly damaged profile goes to the next
    // free name.
    EXPECT_EQ(SettingsFolder::FileText(folder_.Root() / "VANTREL.INI.bak"), otherBlock);
    EXPECT_EQ(SettingsFolder::FileText(folder_.Root() / "VANTREL.INI.bak2"), damaged);
    CloseSettingsProfile();
    LoadSettings();
    SaveSettings();
    EXPECT_FALSE(fs::exists(folder_.Root() / "VANTREL.INI.bak3"));
    // The profile and its two copies; nothing else, such as a temporary file, may remain.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_.Root()), fs::directory_iterator()), 3);
}

TEST_F(SettingsStoreTest, ASaveThatCannotBeDoneIsToldOncePerRun) {
    {
        // Too large to be a profile: it is neither read nor written.
        std::ofstream out(folder_.Profile(), std::ios::binary);
        out << "[Quillet]\n";
    }
    // Extends the file to 17 MiB with zeros after a proper section line.
    fs::resize_file(folder_.Profile(), 17 * 1024 * 1024);
    LoadSettings();
    Settings.PopPassword.Set("just entered");
    SaveSettings();
    SaveSettings();
    ASSERT_EQ(notices_.size(), 1u);
    EXPECT_NE(notices_[0].find(folder_.Profile().string()), std::string::npos) << notices_[0];
    // The refused profile keeps its size, and the password just entered stays usable in memory.
    EXPECT_EQ(fs::file_size(folder_.Profile()), 17u * 1024 * 1024);
    EXPECT_EQ(Settings.PopPassword.Get(), "just entered");

    // A profile that was opened and then cannot be written is told the same way.
    fs::remove(folder_.Profile());
    SetPasswordNoticeHandler([this](const std::string& message) { notices_.push_back(message); });
    notices_.clear();
    CloseSettingsProfile();
    LoadSettings();
    {
        std::ofstream out(folder_.Profile(), std::ios::binary | std::ios::app);
        // The profile was opened while small and only now grows too large, so it is the save that
        // meets the problem, not the load.
        out << std::string(17 * 1024 * 1024, ';');
    }
    SaveSettings();
    SaveSettings();
    EXPECT_EQ(notices_.size(), 1u);
}

TEST_F(SettingsStoreTest, ASaveOnAFullDiskKeepsTheStoredSettingsAndIsTold) {
    // In a child process with a mount namespace of its own and a 64 KiB tmpfs.
    const fs::path small = folder_.Root() / "small";
    fs::create_directory(small);
    // The child reports through its exit code, because a failed expectation there would not reach
    // the parent's test result: 77 for no mount rights, 10 for a wrong number of messages, 11 for
    // a changed profile. It leaves by _exit, so it does not run the fixture's cleanup on the
    // folder the parent still uses.
    const pid_t child = ::fork();
    if (child == 0) {
        // The mounts are made private first, so that the tmpfs does not spread to the rest of the
        // system. It disappears with the child's namespace.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k,mode=0700") != 0) {
            ::_exit(77);
        }
        int told = 0;
        SetPasswordNoticeHandler([&told](const std::string&) { ++told; });
        CloseSettingsProfile();
        ProfileFileName.Set((small / "VANTREL.INI").string());
        LoadSettings();
        Settings.Nickname.Set("Ann");
        SaveSettings();
        const std::string before = SettingsFolder::FileText(small / "VANTREL.INI");
        {
            std::ofstream out(small / "filler", std::ios::binary);
            const std::string block(4096, 'f');
            // Writes blocks until one fails. The flush makes each block reach the file system, so
            // a full disk is noticed here and not later.
            while (out.write(block.data(), block.size()) && out.flush()) {
            }
        }
        Settings.Nickname.Set("Bob");
        SaveSettings();  // the account dialog's save, then the one at quit
        SaveSettings();
        if (told != 1) ::_exit(10);
        // The failed saves must leave the earlier content whole, neither cut short nor partly
        // replaced.
        if (SettingsFolder::FileText(small / "VANTREL.INI") != before) ::_exit(11);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // Creating the namespace or mounting can be forbidden, which says nothing about the store.
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(SettingsStoreTest, AProfileLockedByAnotherProcessKeepsTheSettingsInMemoryUntilTheNextSave) {
    LoadSettings();
    SaveSettings();
    // One pipe lets the parent end the child, the other tells the parent that the lock is held.
    int release[2];
    int locked[2];
    ASSERT_EQ(::pipe(release), 0);
    ASSERT_EQ(::pipe(locked), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        // Keeps the lock until told, or for at most a minute.
        ::close(release[1]);
        const int fd = ::open(folder_.Profile().c_str(), O_RDONLY);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
        (void)!::write(locked[1], "L", 1);
        // Wakes up when the parent closes its writing end. The child closed its own copy of that
        // end first, as the pipe would otherwise never report a hang-up.
        pollfd wait{release[0], POLLIN, 0};
        ::poll(&wait, 1, 60000);
        ::_exit(0);
    }
    ::close(release[0]);
    ::close(locked[1]);
    char byte = 0;
    // Blocks until the child holds the lock, so the saves below cannot run too early. The parent
    // has closed its own writing end, so a child that dies first gives 0 bytes instead of an
    // endless wait.
    ASSERT_EQ(::read(locked[0], &byte, 1), 1);
    ::close(locked[0]);

    Settings.Nickname.Set("Ann");
    SaveSettings();
    SaveSettings();
    ASSERT_EQ(notices_.size(), 1u);
    // The file still has the empty nickname of the first save; the new one exists in memory only.
    EXPECT_EQ(OpenProfile()->QueryString("Quillet", "NICKNAME", "", 260), "");

    ::close(release[1]);
    int status = 0;
    // The lock goes with the child's last descriptor, so the save has to wait until the child has
    // ended.
    ASSERT_EQ(::waitpid(holder, &status, 0), holder);
    SaveSettings();
    EXPECT_EQ(OpenProfile()->QueryString("Quillet", "NICKNAME", "", 260), "Ann");
}

TEST_F(SettingsStoreTest, LoadAndSaveFromTwoThreadsAtOnce) {
    LoadSettings();
    Settings.PopPassword.Set("pop secret");
    SaveSettings();
    // Loads in a second thread while this one changes and saves, as the mail monitor may do while
    // the program runs.
    std::thread monitor([] {
        for (int n = 0; n < 20; ++n) LoadSettings();
    });
    for (int n = 0; n < 20; ++n) {
        Settings.MonitorIntervalSeconds = 10 + n;
        SaveSettings();
    }
    // Joined before the final load, so that nothing else touches the record during the checks.
    monitor.join();
    // A load between a change and its save puts the stored value back, so the
    // last save may have written any of the values; the record stays whole.
    LoadSettings();
    EXPECT_GE(Settings.MonitorIntervalSeconds, 10);
    EXPECT_LE(Settings.MonitorIntervalSeconds, 29);
    EXPECT_EQ(Settings.PopPassword.Get(), "pop secret");
    // A value that neither thread changes: a half-written record or a fall back to an unreadable
    // one would show in the password or the interval above.
    EXPECT_EQ(Settings.DirectHailPort, 8893);
}

}  // namespace
}  // namespace chat
