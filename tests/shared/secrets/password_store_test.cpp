// SPDX-License-Identifier: MIT
#include "shared/secrets/password_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace secrets {
namespace {

namespace fs = std::filesystem;

// A private configuration folder for one test: XDG_CONFIG_HOME points there,
// so the key file does too.
class KeyFolder {
public:
    KeyFolder() {
        std::string pattern = (fs::temp_directory_path() / "password_store_test_XXXXXX").string();
        // mkdtemp writes the final name over the X characters in place, so pattern has to be a
        // modifiable string.
        root_ = ::mkdtemp(pattern.data());
        // Copied before setenv replaces the variable, since the pointer from getenv may not
        // survive that change.
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) oldConfig_ = old;
        ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        SetPasswordProgram("someprogram");
    }
    ~KeyFolder() {
        // A test's handler may refer to that test's local variables, which are already gone when
        // the fixture is destroyed.
        SetPasswordNoticeHandler(nullptr);
        if (oldConfig_) {
            ::setenv("XDG_CONFIG_HOME", oldConfig_->c_str(), 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
        }
        fs::remove_all(root_);
    }
    fs::path KeyFile() const { return root_ / "config" / "someprogram" / "password.key"; }
    static std::string FileText(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    fs::path root_;
    // Empty when the variable was not set at all, so the destructor removes it instead of leaving
    // it set to an empty string.
    std::optional<std::string> oldConfig_;
};

class PasswordStoreTest : public ::testing::Test {
protected:
    // Each test gets its own fixture object and with it a new folder, so no key file is carried
    // over from another test.
    KeyFolder folder_;
};

TEST_F(PasswordStoreTest, PasswordsRoundTripAndTheKeyFileIsPrivate) {
    EXPECT_EQ(PasswordKeyFile(), folder_.KeyFile().string());
    // The explicit length 14 keeps the bytes behind the embedded zero, where a plain literal would
    // stop at "with".
    for (const std::string& password :
         {std::string(), std::string("x"), std::string(259, 'p'), std::string("with\0nul and \xff", 14)}) {
        const std::optional<std::string> sealed = SealPassword(password);
        ASSERT_TRUE(sealed.has_value());
        // A sealed value is 41 bytes longer than its password: 41 for the empty one, 300 for the
        // one of 259 characters.
        EXPECT_EQ(sealed->size(), 1 + 24 + 16 + password.size());
        EXPECT_EQ(UnsealPassword(*sealed), password);
    }
    struct stat info {};
    ASSERT_EQ(::stat(folder_.KeyFile().c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also carries, leaving only the permissions.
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
    // One changed bit at the end, another first byte, a value one byte short of the 41 that even
    // an empty password takes, nothing at all, and plain text that was never sealed: each must
    // give no password.
    for (const std::string& value :
         {flipped, otherFormat, sealed.substr(0, 40), std::string(), std::string("secret")}) {
        EXPECT_FALSE(UnsealPassword(value).has_value());
    }
}

TEST_F(PasswordStoreTest, AKeyFileOthersCouldReadIsMadePrivate) {
    // The first call creates the key file, whose mode is then widened to 0644; the second call has
    // to bring it back to 0600.
    ASSERT_TRUE(SealPassword("x").has_value());
    fs::permissions(folder_.KeyFile(), fs::perms::owner_read | fs::perms::owner_write |
                                           fs::perms::group_read | fs::perms::others_read);
    ASSERT_TRUE(SealPassword("y").has_value());
    struct stat info {};
    ASSERT_EQ(::stat(folder_.KeyFile().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(PasswordStoreTest, AKeyFileOfTheWrongSizeIsNeitherUsedNorReplaced) {
    // Nothing has been sealed yet, so the test makes the folder itself.
    fs::create_directories(folder_.KeyFile().parent_path());
    // The temporary stream closes at the end of this statement, so the 5 bytes, instead of the
    // expected 32, are on disk before SealPassword looks.
    std::ofstream(folder_.KeyFile()) << "short";
    EXPECT_FALSE(SealPassword("x").has_value());
    EXPECT_EQ(KeyFolder::FileText(folder_.KeyFile()), "short");
}

TEST_F(PasswordStoreTest, EachProblemIsToldOnceUntilANewHandlerIsSet) {
    std::vector<std::string> told;
    SetPasswordNoticeHandler([&](const std::string& message) { told.push_back(message); });
    ReportPasswordProblem(PasswordProblem::CannotDecrypt);
    ReportPasswordProblem(PasswordProblem::CannotDecrypt);
    ReportPasswordProblem(PasswordProblem::CannotProtect);
    // The repeated CannotDecrypt is swallowed, while CannotProtect is counted separately, so three
    // reports give two messages.
    ASSERT_EQ(told.size(), 2u);
    EXPECT_NE(told[0], told[1]);
    // Setting a handler forgets what was already told, so CannotDecrypt comes through again as the
    // third message.
    SetPasswordNoticeHandler([&](const std::string& message) { told.push_back(message); });
    ReportPasswordProblem(PasswordProblem::CannotDecrypt);
    EXPECT_EQ(told.size(), 3u);
}

}  // namespace
}  // namespace secrets
