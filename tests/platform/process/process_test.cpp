// SPDX-License-Identifier: MIT
#include "platform/process/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Starts real programs through process::Spawn and judges them by the files they leave behind. A
// test that expects a start makes a temporary folder, hands it or a folder in it to Spawn as the
// start folder, checks for a positive pid, waits in EndedAndReaped and then looks at the files.
// That wait has to come first, because the child runs beside the test and may not have written
// anything yet. Starts that must fail are expected to return -1. The folder and its contents are
// removed when the TempDir goes out of scope.
class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "process_test_XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempDir() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Waits (with a generous limit) until the child has ended and been reaped;
// kill(pid, 0) fails with ESRCH only once no zombie is left.
bool EndedAndReaped(pid_t pid) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < limit) {
        // Nothing in these tests waits for the child with waitpid, so this succeeds only if the
        // child is reaped elsewhere in the process.
        if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

TEST(Spawn, PassesEachArgumentAsItIsWithoutAShell) {
    TempDir dir;
    // None of these holds a slash, so touch can create each as one file name. A shell would
    // instead run the embedded commands, or expand the star.
    const std::vector<std::string> args = {
        "plain", "two words", "x; touch INJECTED", "$(touch INJECTED)", "`touch INJECTED`", "*"};
    const pid_t pid = process::Spawn("/usr/bin/touch", args, dir.path().string());
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(EndedAndReaped(pid));
    for (const std::string& name : args) EXPECT_TRUE(fs::exists(dir.path() / name)) << name;
    EXPECT_FALSE(fs::exists(dir.path() / "INJECTED"));
    // Also looks in the test's own current folder, in case a command ran there instead of in the
    // start folder.
    EXPECT_FALSE(fs::exists("INJECTED"));
}

TEST(Spawn, AShellMetacharacterInAnArgumentToEchoCreatesNothing) {
    TempDir dir;
    const pid_t pid = process::Spawn("/bin/echo", {"hello; touch X", "&& touch Y"}, dir.path().string());
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(EndedAndReaped(pid));
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(Spawn, FindsABareProgramNameOnThePath) {
    TempDir dir;
    const pid_t pid = process::Spawn("touch", {"made"}, dir.path().string());
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(EndedAndReaped(pid));
    EXPECT_TRUE(fs::exists(dir.path() / "made"));
}

TEST(Spawn, ReportsWhatCannotBeStarted) {
    TempDir dir;
    EXPECT_EQ(process::Spawn("", {}), -1);
    EXPECT_EQ(process::Spawn("/nonexistent/program", {}), -1);
    EXPECT_EQ(process::Spawn("no-such-program-on-the-path", {}), -1);
    EXPECT_EQ(process::Spawn("/usr/bin/touch", {"x"}, (dir.path() / "missing").string()), -1);
    const fs::path notExecutable = dir.path() / "data.txt";
    std::ofstream(notExecutable) << "touch EVIL\n";
    // With the execute permission set, the start can fail only over the file's contents, not over
    // its mode.
    fs::permissions(notExecutable, fs::perms::owner_all);
    // A file without a #! line is not handed to a shell either.
    EXPECT_EQ(process::Spawn(notExecutable.string(), {}, dir.path().string()), -1);
    EXPECT_FALSE(fs::exists(dir.path() / "EVIL"));
}

// Runs the test's body in another current folder and goes back after it.
class InFolder {
public:
    // kept_ is initialized before the body runs, so it holds the folder from before the change.
    explicit InFolder(const fs::path& folder) : kept_(fs::current_path()) { fs::current_path(folder); }
    ~InFolder() { fs::current_path(kept_); }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    fs::path kept_;
};

void WriteScript(const fs::path& path, const std::string& body) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(path, fs::perms::owner_all);
}

// "sub/prog.sh" started in "sub" is the sub/prog.sh of the folder it was
// named in, never sub/sub/prog.sh (nor nothing at all when that is missing).
TEST(Spawn, ARelativeProgramPathNamesTheFileFromTheCurrentFolderNotTheStartFolder) {
    TempDir dir;
    WriteScript(dir.path() / "sub/prog.sh", "echo \"$0\" > ran-right");
    // Declared after dir, so it is destroyed first: the test leaves the folder before TempDir
    // deletes it.
    InFolder here(dir.path());
    for (const bool decoy : {false, true}) {
        if (decoy) WriteScript(dir.path() / "sub/sub/prog.sh", "touch ran-wrong");
        // Drops the result of the pass before; otherwise the second pass could read the first
        // one's file and succeed without a run.
        fs::remove(dir.path() / "sub/ran-right");
        const pid_t pid = process::Spawn("sub/prog.sh", {}, "sub");
        ASSERT_GT(pid, 0) << "decoy " << decoy;
        ASSERT_TRUE(EndedAndReaped(pid));
        std::ifstream in(dir.path() / "sub/ran-right");
        std::string named;
        std::getline(in, named);
        // The script wrote its $0, so this also shows that the relative name was turned into a
        // full path before the start.
        EXPECT_EQ(named, (dir.path() / "sub/prog.sh").string()) << "decoy " << decoy;
        // A decoy run in the start folder would leave its mark in sub; the next check covers a run
        // in the decoy's own folder.
        EXPECT_FALSE(fs::exists(dir.path() / "sub/ran-wrong"));
        EXPECT_FALSE(fs::exists(dir.path() / "sub/sub/ran-wrong"));
    }
    // No sub/only.sh here: the one under the start folder is not started instead.
    WriteScript(dir.path() / "sub/sub/only.sh", "touch ran-wrong");
    EXPECT_EQ(process::Spawn("sub/only.sh", {}, "sub"), -1);
    EXPECT_FALSE(fs::exists(dir.path() / "sub/ran-wrong"));
}

TEST(Spawn, TheChildInheritsNoDescriptorBeyondTheStandardOnes) {
    TempDir dir;
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);  // deliberately without close-on-exec
    // The pipe's own ends usually get low numbers, which the check at the end would let pass. The
    // copy at 100 is certain to stand out if it is inherited.
    ASSERT_EQ(::dup2(pipeEnds[0], 100), 100);
    const fs::path out = dir.path() / "fds.txt";
    const pid_t pid = process::Spawn("/bin/sh", {"-c", "ls /proc/$$/fd > fds.txt"}, dir.path().string());
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(EndedAndReaped(pid));
    ::close(100);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    std::ifstream in(out);
    std::vector<std::string> fds;
    for (std::string fd; in >> fd;) fds.push_back(fd);
    EXPECT_FALSE(fds.empty());
    // The list is that of the shell itself ($$), which may hold a few descriptors of its own, so
    // the bound is 10 and not 2.
    for (const std::string& fd : fds) EXPECT_LE(std::stoi(fd), 10) << fd;
}

TEST(OwnExecutable, IsThisTestProgram) {
    const std::string own = process::OwnExecutable();
    ASSERT_FALSE(own.empty());
    EXPECT_EQ(own, fs::canonical("/proc/self/exe").string());
    EXPECT_EQ(fs::path(own).filename(), "platform_process_tests");
}

}  // namespace
