// SPDX-License-Identifier: MIT
#include "chat/hail/sendmail_runner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace chat {
namespace {

// A stand-in for sendmail: a shell script that keeps its arguments, one per
// line, and its standard input in files beside it.
class FakeSendmail {
public:
    // The script's lines after the recording ones; record false leaves
    // those out.
    explicit FakeSendmail(const std::string& tail, bool record = true) {
        // mkdtemp changes the pattern in place, so it is kept in a modifiable string.
        std::string pattern = (std::filesystem::temp_directory_path() / "sendmail-test-XXXXXX").string();
        dir_ = ::mkdtemp(pattern.data());
        program_ = (dir_ / "sendmail").string();
        std::ofstream script(program_);
        script << "#!/bin/sh\n";
        // The cat reads standard input to its end before the lines of tail run, so both files are
        // complete by the time the script exits.
        if (record)
            script
                << "printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args\"\ncat > \"$(dirname \"$0\")/input\"\n";
        script << tail << "\n";
        // Closing writes the script out. Linux can also refuse to run a file that is still open
        // for writing.
        script.close();
        ::chmod(program_.c_str(), 0700);
    }
    ~FakeSendmail() { std::filesystem::remove_all(dir_); }
    const std::string& Program() const { return program_; }
    std::string Read(const char* name) const {
        // A file that was never written reads as an empty string.
        std::ifstream in(dir_ / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

private:
    std::filesystem::path dir_;
    std::string program_;
};

TEST(SendmailRunnerTest, ArgumentsAndInputArriveAsGiven) {
    FakeSendmail sendmail("exit 0");
    const auto args = SendmailArguments("ann@example.org", "bob@example.net");
    ASSERT_TRUE(args);
    // The note is full of characters a shell would act on. They must arrive unchanged, which shows
    // that the text is passed as data and not as part of a command line.
    const std::string input = "Subject: x\n\nQLH%Note: $(touch pwned) `id` ; | *\n\n\n";
    const SendmailRun run = RunWithInput(sendmail.Program(), *args, input);
    EXPECT_TRUE(run.started);
    EXPECT_EQ(run.exitStatus, 0);
    // The "--" ends the options, so a recipient beginning with a dash is not taken for one.
    EXPECT_EQ(sendmail.Read("args"), "-i\n-f\nann@example.org\n--\nbob@example.net\n");
    EXPECT_EQ(sendmail.Read("input"), input);
}

TEST(SendmailRunnerTest, ExitStatusIsReported) {
    FakeSendmail sendmail("exit 75");
    const SendmailRun run = RunWithInput(sendmail.Program(), {"-i"}, "text\n");
    EXPECT_TRUE(run.started);
    EXPECT_EQ(run.exitStatus, 75);
}

TEST(SendmailRunnerTest, AProgramThatReadsNothingDoesNotHurtTheWriter) {
    // It closes its input at once; the input is larger than a pipe holds.
    FakeSendmail sendmail("exec 0<&-\nexit 3", false);
    // Writing 1 MiB to a pipe nobody reads raises SIGPIPE, which by default would end the test
    // process. The recording lines are left out because their cat would take in the input first.
    const SendmailRun run = RunWithInput(sendmail.Program(), {}, std::string(1 << 20, 'x'));
    EXPECT_TRUE(run.started);
    EXPECT_EQ(run.exitStatus, 3);
}

TEST(SendmailRunnerTest, MissingProgramIsNotStarted) {
    const SendmailRun run = RunWithInput("/nonexistent/sendmail", {}, "x");
    EXPECT_FALSE(run.started);
    // The failed start is reported with its errno, apart from the exit status of a program that
    // did run.
    EXPECT_EQ(run.errorNumber, ENOENT);
}

TEST(SendmailRunnerTest, AProgramThatHangsIsEnded) {
    // With exec the sleep takes the place of the shell, so the signal reaches the sleeping process
    // itself and leaves no child behind.
    FakeSendmail sendmail("exec sleep 30");
    const SendmailRun run = RunWithInput(sendmail.Program(), {}, "x", std::chrono::milliseconds(200));
    EXPECT_TRUE(run.started);
    // An end by a signal is reported the way a shell does it, 128 plus the signal's number, which
    // is 143 for SIGTERM.
    EXPECT_EQ(run.exitStatus, 128 + SIGTERM);
}

}  // namespace
}  // namespace chat
