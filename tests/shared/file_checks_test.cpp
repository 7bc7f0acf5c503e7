// SPDX-License-Identifier: MIT
#include "shared/file_checks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Each test runs against a fresh directory tree holding one entry for each kind of thing the
// checks must tell apart: a plain file, hidden files, folders, and symbolic links to a file and to
// a folder. SetUp builds the tree under dir_, At turns a name or pattern into a path inside it,
// and TearDown deletes it. Most tests walk a table of cases and print the failing entry.
class FileChecksTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("file_checks_test_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Creating a symbolic link throws when its name is taken, so leftovers under the same name
        // have to go first.
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "folder");
        fs::create_directories(dir_ / "only_dirs" / "sub.txt");
        std::ofstream(dir_ / "plain.txt") << "x";
        std::ofstream(dir_ / ".hidden") << "x";
        fs::create_directories(dir_ / "hidden_only");
        std::ofstream(dir_ / "hidden_only" / ".secret") << "x";
        fs::create_symlink(dir_ / "plain.txt", dir_ / "link_to_file");
        fs::create_symlink(dir_ / "folder", dir_ / "link_to_dir");
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string At(const std::string& name) const { return (dir_ / name).string(); }

    fs::path dir_;
};

TEST_F(FileChecksTest, FileExistsCountsOnlyRegularFiles) {
    struct Case {
        std::string spec;
        bool exists;
    };
    const Case cases[] = {
        {"plain.txt", true},
        {"folder", false},  // a directory does not count
        {"missing.txt", false},
        {".hidden", true},  // hidden files count
        {"*.txt", true},    // a pattern that matches a file
        {"p?ain.*", true},
        {"*.doc", false},            // a pattern that matches nothing
        {"only_dirs/*.txt", false},  // matches only a directory
        {"hidden_only/*", true},     // a wildcard stands for the leading "."
        {"link_to_file", true},
        {"link_to_dir", false},
        {"fold*", false},
    };
    for (const Case& c : cases) EXPECT_EQ(FileExists(At(c.spec)), c.exists) << c.spec;
    EXPECT_FALSE(FileExists(""));
}

TEST_F(FileChecksTest, PathExistsWithAndWithoutTrailingSlash) {
    struct Case {
        std::string path;
        bool exists;
    };
    const Case cases[] = {
        {At("folder"), true},
        {At("folder") + "/", true},
        {At("plain.txt"), true},
        {At("link_to_dir/"), true},
        {At("missing"), false},
        {At("missing") + "/", false},
        {"/", true},
    };
    for (const Case& c : cases) EXPECT_EQ(PathExists(c.path, ChatPathLimit), c.exists) << c.path;
    EXPECT_FALSE(PathExists("", ChatPathLimit));
}

TEST_F(FileChecksTest, PathLongerThanTheLimitIsNotLookedUp) {
    // A path to an existing folder padded with "./" components to an exact length.
    auto padded = [&](std::size_t length) {
        // Each "/." adds two characters without changing the folder meant, and a last "/" fills an
        // odd remainder. From 40 characters to 43: one "/." gives 42, then "/" gives 43.
        std::string path = At("folder");
        while (path.size() + 2 <= length) path += "/.";
        if (path.size() < length) path += "/";
        return path;
    };
    for (std::size_t limit : {CheckerPathLimit, ChatPathLimit}) {
        const std::string atLimit = padded(limit);
        ASSERT_EQ(atLimit.size(), limit);
        EXPECT_TRUE(PathExists(atLimit, limit)) << limit;
        // With the extra dot the path ends in "/." or "/..", which still names an existing folder,
        // so only its length can make the answer false.
        EXPECT_FALSE(PathExists(atLimit + ".", limit)) << limit;
    }
}

}  // namespace
