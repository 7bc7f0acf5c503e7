// SPDX-License-Identifier: MIT
#include "chat/state/program_copies.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "chat/state/hail_argument.h"

namespace chat {
namespace {

namespace fs = std::filesystem;

using Entries = std::vector<switchlist::Entry>;

// Checks how a running copy is recognised and how further copies are started. CopyIsRunning gets
// its entries from a function passed in or, without one, from the real switch list, which the
// first fixture moves into a temporary runtime folder. The start tests launch ARGV_RECORDER in
// place of the program; it writes its arguments to the file named in the environment, and
// RecordedArguments waits for that file.
TEST(CopyIsRunning, LooksForAWindowTitledExactlyVantrel) {
    struct Case {
        const char* name;
        Entries entries;
        bool running;
    };
    // Both conditions must hold in the same entry: a middle number other than 0, which is the "no
    // window" case, and a title equal to the last character.
    const Case cases[] = {
        {"empty list", {}, false},
        {"the title", {{100, 1, "Vantrel"}}, true},
        {"among others", {{100, 1, "Editor"}, {200, 3, "Vantrel"}, {300, 1, "Mail"}}, true},
        {"no window", {{100, 0, "Vantrel"}}, false},
        {"other case", {{100, 1, "vantrel"}}, false},
        {"longer title", {{100, 1, "Vantrel - Connected"}}, false},
        {"trailing blank", {{100, 1, "Vantrel "}}, false},
        {"frame text", {{100, 1, "Vantrel for Linux"}}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CopyIsRunning([&] { return c.entries; }), c.running) << c.name;
    }
}

class CopyIsRunningTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so it needs a writable string.
        std::string pattern = (fs::temp_directory_path() / "exit_if_running_XXXXXX").string();
        runtime_ = ::mkdtemp(pattern.data());
        ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    }
    void TearDown() override {
        // Removed while XDG_RUNTIME_DIR still names the test's folder.
        switchlist::RemoveEntry(1);
        ::unsetenv("XDG_RUNTIME_DIR");
        fs::remove_all(runtime_);
    }
    fs::path runtime_;
};

TEST_F(CopyIsRunningTest, OnlyAWindowTitledExactlyAsTheRunningCopyCounts) {
    EXPECT_TRUE(CopyIsRunning([] { return Entries{{100, 7, "Vantrel"}}; }));
    EXPECT_FALSE(CopyIsRunning([] { return Entries{{100, 7, "Vantrel - Listening"}}; }));
    EXPECT_FALSE(CopyIsRunning([] { return Entries{{100, 0, "Vantrel"}}; }));
    // Reads the real list, which is empty in the fresh folder.
    EXPECT_FALSE(CopyIsRunning());
}

TEST_F(CopyIsRunningTest, FindsACopyRegisteredInTheRealSwitchList) {
    switchlist::SetEntry(1, "Vantrel");
    EXPECT_TRUE(CopyIsRunning());
    switchlist::RemoveEntry(1);
    EXPECT_FALSE(CopyIsRunning());  // the entry is gone
}

class StartCopyTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "start_copy_XXXXXX").string();
        dir_ = ::mkdtemp(pattern.data());
        // Only named here, not created: its appearance is the sign that the started program has
        // finished writing.
        record_ = dir_ / "argv.txt";
        ::setenv("ARGV_RECORD_FILE", record_.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("ARGV_RECORD_FILE");
        fs::remove_all(dir_);
    }
    // The arguments the started program got, one per line.
    std::vector<std::string> RecordedArguments() const {
        // The start does not hand back the child's output, so the file is polled. The recorder
        // renames it into place when complete, so an existing file is a whole one. After 60
        // seconds the open fails and the result is empty, which fails the comparison instead of
        // hanging.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!fs::exists(record_) && std::chrono::steady_clock::now() < limit) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::ifstream in(record_);
        std::vector<std::string> args;
        for (std::string line; std::getline(in, line);) args.push_back(line);
        return args;
    }

    fs::path dir_;
    fs::path record_;
};

TEST_F(StartCopyTest, TheHailArgumentIsOneArgumentWhateverItHolds) {
    // A shell would split this at the semicolon and the blanks; it must arrive as a single
    // argument behind "-HN".
    HailArgument.Set("10.0.0.2@6667@6668@21; touch X -L");
    ASSERT_TRUE(StartCopyWithHail(ARGV_RECORDER));
    EXPECT_EQ(RecordedArguments(), std::vector<std::string>{"-HN10.0.0.2@6667@6668@21; touch X -L"});
}

TEST_F(StartCopyTest, AHailArgumentWithControlCharactersOrNoneStartsNothing) {
    // A line feed, a carriage return and an empty text are each refused before anything starts.
    for (const char* hail : {"10.0.0.2@6667@6668@21\n-XX", "10.0.0.2\r@1@2@3", ""}) {
        HailArgument.Set(hail);
        EXPECT_FALSE(StartCopyWithHail(ARGV_RECORDER)) << hail;
    }
    EXPECT_FALSE(StartCopyWithHail(""));
    EXPECT_FALSE(fs::exists(record_));
}

TEST_F(StartCopyTest, AListeningCopyGetsTheAddressChoice) {
    struct Case {
        int network;
        const char* argument;
    };
    for (const Case c : {Case{1, "-LNN"}, Case{0, "-LRN"}, Case{2, "-LRN"}}) {
        // Without this the next round would find the previous record and return its arguments at
        // once.
        fs::remove(record_);
        ASSERT_TRUE(StartListeningCopy(c.network, ARGV_RECORDER));
        EXPECT_EQ(RecordedArguments(), std::vector<std::string>{c.argument}) << c.network;
    }
}

}  // namespace
}  // namespace chat
