// SPDX-License-Identifier: MIT
#include "chat/shell/password_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "settings_test_support.h"

namespace chat {
namespace {

namespace fs = std::filesystem;

// Checks how passwords are sealed and opened with a key kept in a file, and how problems with that
// are told to the user. The fixture's folder_ supplies the key file's place; sealing creates the
// file when it is missing, and later calls depend on its size and permissions.
class PasswordStoreTest : public ::testing::Test {
protected:
    SettingsFolder folder_;
};

TEST_F(PasswordStoreTest, PasswordsRoundTripAndTheKeyFileIsPrivate) {
    EXPECT_EQ(PasswordKeyFile(), folder_.KeyFile().string());
    // Covers the empty password and one with a NUL inside, which the explicit length of 14 keeps.
    for (const std::string& password :
         {std::string(), std::string("x"), std::string(259, 'p'), std::string("with\0nul and \xff", 14)}) {
        const std::optional<std::string> sealed = SealPassword(password);
        ASSERT_TRUE(sealed.has_value());
        // A sealed value is 41 bytes longer than its password, so 259 characters give 300 bytes.
        EXPECT_EQ(sealed->size(), 1 + 24 + 16 + password.size());
        EXPECT_EQ(UnsealPassword(*sealed), password);
    }
    struct stat info {};
    ASSERT_EQ(::stat(folder_.KeyFile().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_size, 32);
    EXPECT_NE(SealPassword("same"), SealPassword("same"));  // a fresh nonce each time
}

TEST_F(PasswordStoreTest, DamagedOrForeignValuesDoNotOpen) {
    const std::string sealed = SealPassword("secret").value();
    std::string flipped = sealed;
    flipped.back() = static_cast<char>(flipped.back() ^ 1);
    std::string otherFormat = sealed;
    otherFormat[0] = 2;
    // 40 bytes are one fewer than the sealed form of an empty password, so that value is too short
    // to hold any.
    for (const std::string& value :
         {flipped, otherFormat, sealed.substr(0, 40), std::string(), std::string("secret")}) {
        EXPECT_FALSE(UnsealPassword(value).has_value());
    }
}

TEST_F(PasswordStoreTest, AKeyFileOthersCouldReadIsMadePrivate) {
    ASSERT_TRUE(SealPassword("x").has_value());
    // Opens the file up to 0644; the next sealing must bring it back to 0600.
    fs::permissions(folder_.KeyFile(), fs::perms::owner_read | fs::perms::owner_write |
                                           fs::perms::group_read | fs::perms::others_read);
    ASSERT_TRUE(SealPassword("y").has_value());
    struct stat info {};
    ASSERT_EQ(::stat(folder_.KeyFile().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(PasswordStoreTest, AKeyFileOfTheWrongSizeIsNeitherUsedNorReplaced) {
    fs::create_directories(folder_.KeyFile().parent_path());
    // 5 bytes instead of 32: sealing fails and leaves the file's content alone.
    std::ofstream(folder_.KeyFile()) << "short";
    EXPECT_FALSE(SealPassword("x").has_value());
    EXPECT_EQ(SettingsFolder::FileText(folder_.KeyFile()), "short");
}

TEST_F(PasswordStoreTest, EachProblemIsToldOnceUntilANewHandlerIsSet) {
    std::vector<std::string> told;
    SetPasswordNoticeHandler([&](const std::string& message) { told.push_back(message); });
    ReportPasswordProblem(PasswordProblem::CannotDecrypt);
    ReportPasswordProblem(PasswordProblem::CannotDecrypt);
    ReportPasswordProblem(PasswordProblem::CannotProtect);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_NE(told[0], told[1]);
    // Setting a handler forgets what was told, so CannotDecrypt is reported a second time.
    SetPasswordNoticeHandler([&](const std::string& message) { told.push_back(message); });
    ReportPasswordProblem(PasswordProblem::CannotDecrypt);
    EXPECT_EQ(told.size(), 3u);
}

}  // namespace
}  // namespace chat
