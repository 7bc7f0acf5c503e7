// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/process/process.h"

namespace {

namespace fs = std::filesystem;

// Every test gets a runtime directory of its own, so entries of programs that
// run at the same time on this machine do not show up.
class SwitchListTest : public ::testing::Test {
protected:
    // mkdtemp replaces the X's in pattern in place and creates the directory for this user alone.
    // The old value is copied into a string, because the pointer from getenv may not outlive the
    // setenv call.
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "switchlist_test_XXXXXX").string();
        runtime_ = ::mkdtemp(pattern.data());
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        if (old != nullptr) oldRuntime_ = old;
        ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    }
    void TearDown() override {
        // Windows 1 and 2 are the ones these tests register. They are removed while
        // XDG_RUNTIME_DIR still names the temporary directory, so that nothing carries over to the
        // next test or touches the real one.
        switchlist::RemoveEntry(1);
        switchlist::RemoveEntry(2);
        // A variable that was not set before is unset again, since an empty value is not the same
        // as none.
        if (oldRuntime_) {
            ::setenv("XDG_RUNTIME_DIR", oldRuntime_->c_str(), 1);
        } else {
            ::unsetenv("XDG_RUNTIME_DIR");
        }
        fs::remove_all(runtime_);
    }
    fs::path ListDir() const { return runtime_ / "vantrel-switchlist"; }

    // Writes a list file as another process would.
    void WriteListFile(pid_t pid, const std::string& content) const {
        // Needed because a test may write a file before any SetEntry call has made the directory.
        fs::create_directories(ListDir());
        std::ofstream(ListDir() / std::to_string(pid)) << content;
    }

    fs::path runtime_;
    std::optional<std::string> oldRuntime_;
};

// Gives field 22 of /proc/<pid>/stat, the start time, which together with the pid tells a process
// from a later one with the same number. The program name in field 2 may hold blanks and
// parentheses, so reading starts after the last ")". The first word there is field 3, and the
// loop's 20 reads end at field 22.
std::string StartTimeOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), {});
    std::istringstream fields(stat.substr(stat.rfind(')') + 1));
    std::string field;
    for (int index = 3; index <= 22; ++index) fields >> field;
    return field;
}

// Calling this also triggers the clean-up of stale files that the tests below check for, because
// it goes through switchlist::Entries().
std::vector<switchlist::Entry> EntriesOf(pid_t pid) {
    std::vector<switchlist::Entry> all = switchlist::Entries();
    all.erase(std::remove_if(all.begin(), all.end(), [pid](const auto& e) { return e.pid != pid; }),
              all.end());
    return all;
}

TEST_F(SwitchListTest, ListsTheWindowsOfThisProcessWithTheirTitles) {
    // In a list file a tab ends the window number and a line end ends the entry, so this title
    // survives only if such characters are escaped.
    const std::string odd = "line\nbreak\ttab \\ back";
    switchlist::SetEntry(1, "Vantrel");
    switchlist::SetEntry(2, odd);
    // Setting window 1 again replaces its title, which is why two entries are expected below and
    // not three.
    switchlist::SetEntry(1, "Vantrel - connected");

    const auto entries = EntriesOf(::getpid());
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].window, 1u);
    EXPECT_EQ(entries[0].title, "Vantrel - connected");
    EXPECT_EQ(entries[1].window, 2u);
    EXPECT_EQ(entries[1].title, odd);

    struct stat info {};
    ASSERT_EQ(::stat(ListDir().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    switchlist::RemoveEntry(1);
    switchlist::RemoveEntry(2);
    EXPECT_TRUE(EntriesOf(::getpid()).empty());
    // Removing the last entry takes the file away too, rather than leaving an empty one.
    EXPECT_FALSE(fs::exists(ListDir() / std::to_string(::getpid())));
}

TEST_F(SwitchListTest, ListsAnotherLiveProcess) {
    // The parent is a live process other than this one that the test need not start itself.
    const pid_t parent = ::getppid();
    WriteListFile(parent, "vantrel-switchlist 1 " + StartTimeOf(parent) + "\n7\tVantrel\n");
    const auto entries = EntriesOf(parent);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].window, 7u);
    EXPECT_EQ(entries[0].title, "Vantrel");
}

TEST_F(SwitchListTest, IgnoresAndRemovesEntriesOfProcessesThatHaveEnded) {
    const pid_t child = process::Spawn("/bin/true", {});
    ASSERT_GT(child, 0);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The pid must be gone completely before a file is written in its name, or the entry could
    // count as live.
    while (!(::kill(child, 0) != 0 && errno == ESRCH) && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    WriteListFile(child, "vantrel-switchlist 1 1\n1\tVantrel\n");
    std::ofstream(ListDir() / ("." + std::to_string(child) + ".abc123")) << "half written";

    // The parent is alive, but started at another time than this file says:
    // its pid was reused.
    const pid_t parent = ::getppid();
    WriteListFile(parent, "vantrel-switchlist 1 1\n1\tVantrel\n");

    // These lookups come before the file checks, since reading the list is what removes the stale
    // files.
    EXPECT_TRUE(EntriesOf(child).empty());
    EXPECT_TRUE(EntriesOf(parent).empty());
    EXPECT_FALSE(fs::exists(ListDir() / std::to_string(child)));
    EXPECT_FALSE(fs::exists(ListDir() / ("." + std::to_string(child) + ".abc123")));
    EXPECT_FALSE(fs::exists(ListDir() / std::to_string(parent)));
}

TEST_F(SwitchListTest, SkipsFilesThatAreNotListFiles) {
    const pid_t parent = ::getppid();
    const std::string start = StartTimeOf(parent);
    WriteListFile(parent, "not a list file\n1\tVantrel\n");
    EXPECT_TRUE(EntriesOf(parent).empty());
    // Of the four entry lines only the last is valid: the first has no tab, 99999999999 is beyond
    // 32 bits (at most 4294967295) and x is not a number. A bad line does not spoil the rest of
    // the file.
    WriteListFile(parent,
                  "vantrel-switchlist 1 " + start + "\nno tab here\n99999999999\tToo big\nx\tBad\n3\tGood\n");
    const auto entries = EntriesOf(parent);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].title, "Good");
    std::ofstream(ListDir() / "README") << "ignored";
    EXPECT_EQ(EntriesOf(parent).size(), 1u);
}

TEST_F(SwitchListTest, RefusesADirectoryThatIsNotPrivate) {
    fs::create_directories(runtime_ / "elsewhere");
    // The link is in place before the first SetEntry, so an implementation that followed it would
    // write into "elsewhere".
    fs::create_directory_symlink(runtime_ / "elsewhere", ListDir());
    switchlist::SetEntry(1, "Vantrel");
    EXPECT_TRUE(fs::is_empty(runtime_ / "elsewhere"));
    EXPECT_TRUE(switchlist::Entries().empty());
}

}  // namespace
