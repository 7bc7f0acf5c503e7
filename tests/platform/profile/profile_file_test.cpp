// SPDX-License-Identifier: MIT
#include "platform/profile/profile_file.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

extern char** environ;

namespace profile {
namespace {

namespace fs = std::filesystem;

class ProfileFileTest : public ::testing::Test {
protected:
    std::string PathOf(const char* name) const {
        return dir_.filePath(QString::fromLatin1(name)).toStdString();
    }
    static std::string FileText(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    QTemporaryDir dir_;
};

TEST_F(ProfileFileTest, ABareNameIsCreatedInTheCurrentDirectory) {
    const fs::path before = fs::current_path();
    fs::current_path(dir_.path().toStdString());
    const auto profile = ProfileFile::Open("VANTREL.INI");
    fs::current_path(before);  // the profile keeps the folder it was opened in

    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->Path(), PathOf("VANTREL.INI"));
    EXPECT_TRUE(fs::is_regular_file(PathOf("VANTREL.INI")));
    EXPECT_EQ(fs::file_size(PathOf("VANTREL.INI")), 0u);
    EXPECT_TRUE(profile->WriteString("Quillet", "NICKNAME", "Ann"));
    EXPECT_EQ(ProfileFile::Open(PathOf("VANTREL.INI"))->QueryString("Quillet", "NICKNAME", "", 260), "Ann");
}

TEST_F(ProfileFileTest, NamesThatCannotBeAProfileGiveNoProfile) {
    EXPECT_FALSE(ProfileFile::Open(""));
    EXPECT_FALSE(ProfileFile::Open(dir_.path().toStdString()));             // a directory
    EXPECT_FALSE(ProfileFile::Open(PathOf("missing-folder/VANTREL.INI")));  // cannot be created
    EXPECT_FALSE(fs::exists(PathOf("missing-folder")));
}

TEST_F(ProfileFileTest, ValuesAreWrittenReadAndDeleted) {
    const auto profile = ProfileFile::Open(PathOf("p.ini"));
    ASSERT_TRUE(profile);
    const std::string block("\x32\0\0\0\xff\xff\xff\xff", 8);
    EXPECT_TRUE(profile->WriteData("Quillet", "WINPOS", block));
    EXPECT_TRUE(profile->WriteString("Quillet", "MPW", "secret"));
    EXPECT_EQ(profile->QueryData("Quillet", "WINPOS"), block);
    EXPECT_EQ(profile->QuerySize("Quillet", "WINPOS"), 8u);
    EXPECT_EQ(profile->QueryString("Quillet", "MPW", "", 260), "secret");

    EXPECT_TRUE(profile->DeleteKey("Quillet", "MPW"));
    EXPECT_FALSE(profile->DeleteKey("Quillet", "MPW"));
    EXPECT_FALSE(profile->QueryData("Quillet", "MPW").has_value());
    EXPECT_EQ(FileText(profile->Path()).find("secret"), std::string::npos);
    EXPECT_FALSE(profile->WriteString("Quillet", "a/b", "x"));
}

TEST_F(ProfileFileTest, ASaveKeepsTheFilesPermissions) {
    const auto profile = ProfileFile::Open(PathOf("private.ini"));
    ASSERT_TRUE(profile);
    fs::permissions(profile->Path(), fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(profile->WriteString("Quillet", "NICKNAME", "Ann"));
    EXPECT_EQ(fs::status(profile->Path()).permissions() & fs::perms::mask,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(ProfileFileTest, AFileTooLargeToBeAProfileIsNeitherReadNorOverwritten) {
    const std::string path = PathOf("huge.ini");
    {
        std::ofstream out(path, std::ios::binary);
        out << "[Quillet]\nk=v\n" << std::string(17 * 1024 * 1024, ';');
    }
    EXPECT_FALSE(ProfileFile::Open(path));
    const auto size = fs::file_size(path);
    // Opened while it was small, grown since: writes fail and leave it alone.
    const std::string small = PathOf("grown.ini");
    const auto profile = ProfileFile::Open(small);
    ASSERT_TRUE(profile);
    fs::copy_file(path, small, fs::copy_options::overwrite_existing);
    EXPECT_FALSE(profile->WriteString("Quillet", "k", "w"));
    EXPECT_EQ(fs::file_size(small), size);
}

pid_t StartWriter(const std::string& file, const std::string& tag, int count) {
    std::vector<std::string> args = {PROFILE_WRITER, file, tag, std::to_string(count)};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, PROFILE_WRITER, nullptr, nullptr, argv.data(), environ) != 0) return -1;
    return pid;
}

int ExitCodeOf(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(ProfileFileTest, TwoProcessesWritingAtOnceLoseNoWriteAndLeaveNoHalfFile) {
    const std::string path = PathOf("shared.ini");
    const auto profile = ProfileFile::Open(path);
    ASSERT_TRUE(profile);
    ASSERT_TRUE(profile->WriteString("Quillet", "SENTINEL", "present"));

    constexpr int Count = 150;
    const pid_t first = StartWriter(path, "one", Count);
    const pid_t second = StartWriter(path, "two", Count);
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);

    // Meanwhile this process reads, and changes a key of its own: every read
    // sees a whole file.
    int reads = 0;
    for (int n = 0; n < 100; ++n, ++reads) {
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        bool wellFormed = false;
        const IniDocument document = IniDocument::Parse(file.readAll(), &wellFormed);
        ASSERT_TRUE(wellFormed);
        ASSERT_EQ(document.Data("Quillet", "SENTINEL"), "present");
        ASSERT_TRUE(profile->WriteString("Quillet", "mine_" + std::to_string(n), "x"));
    }
    EXPECT_EQ(ExitCodeOf(first), 0);
    EXPECT_EQ(ExitCodeOf(second), 0);

    const IniDocument document = profile->Read();
    for (int n = 0; n < Count; ++n) {
        for (const char* tag : {"one", "two"}) {
            const std::string key = std::string(tag) + "_" + std::to_string(n);
            EXPECT_EQ(document.Data("Quillet", key), "value of " + key);
        }
    }
    for (int n = 0; n < reads; ++n) EXPECT_EQ(document.Data("Quillet", "mine_" + std::to_string(n)), "x");
    const std::string last = document.Data("Quillet", "LAST").value_or("");
    EXPECT_TRUE(last == std::string("one\0", 4) + std::to_string(Count - 1) ||
                last == std::string("two\0", 4) + std::to_string(Count - 1))
        << last;
    // Nothing but the profile is left in its folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(path).parent_path()), fs::directory_iterator()),
              1);
}

}  // namespace
}  // namespace profile
