// SPDX-License-Identifier: MIT
#include "platform/process/run_with_input.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace process {
namespace {

// A stand-in program (sendmail, say): a shell script that keeps its arguments, one per
// line, and its standard input in files beside it.
class FakeSendmail {
public:
    // The script's lines after the recording ones; record false leaves
    // those out.
    explicit FakeSendmail(const std::string& tail, bool record = true) {
        std::string pattern = (std::filesystem::temp_directory_path() / "sendmail-test-XXXXXX").string();
        dir_ = ::mkdtemp(pattern.data());
        program_ = (dir_ / "sendmail").string();
        std::ofstream script(program_);
        script << "#!/bin/sh\n";
        if (record)
            script
                << "printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args\"\ncat > \"$(dirname \"$0\")/input\"\n";
        script << tail << "\n";
        script.close();
        ::chmod(program_.c_str(), 0700);
    }
    ~FakeSendmail() { std::filesystem::remove_all(dir_); }
    const std::string& Program() const { return program_; }
    std::string Read(const char* name) const {
        std::ifstream in(dir_ / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

private:
    std::filesystem::path dir_;
    std::string program_;
};

TEST(RunWithInputTest, ArgumentsAndInputArriveAsGiven) {
    FakeSendmail sendmail("exit 0");
    const std::vector<std::string> args{"-i", "-f", "ann@example.org", "--", "bob@example.net"};
    const std::string input = "Subject: x\n\nQLH%Note: $(touch pwned) `id` ; | *\n\n\n";
    const RunOutcome run = RunWithInput(sendmail.Program(), args, input);
    EXPECT_TRUE(run.started);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(sendmail.Read("args"), "-i\n-f\nann@example.org\n--\nbob@example.net\n");
    EXPECT_EQ(sendmail.Read("input"), input);
}

TEST(RunWithInputTest, ExitStatusIsReported) {
    FakeSendmail sendmail("exit 75");
    const RunOutcome run = RunWithInput(sendmail.Program(), {"-i"}, "text\n");
    EXPECT_TRUE(run.started);
    EXPECT_EQ(run.exitStatus, 75);
}

TEST(RunWithInputTest, AProgramThatReadsNothingDoesNotHurtTheWriter) {
    // It closes its input at once; the input is larger than a pipe holds.
    FakeSendmail sendmail("exec 0<&-\nexit 3", false);
    const RunOutcome run = RunWithInput(sendmail.Program(), {}, std::string(1 << 20, 'x'));
    EXPECT_TRUE(run.started);
    EXPECT_EQ(run.exitStatus, 3);
}

TEST(RunWithInputTest, MissingProgramIsNotStarted) {
    const RunOutcome run = RunWithInput("/nonexistent/sendmail", {}, "x");
    EXPECT_FALSE(run.started);
    EXPECT_EQ(run.errorNumber, ENOENT);
}

TEST(RunWithInputTest, AProgramThatHangsIsEnded) {
    FakeSendmail sendmail("exec sleep 30");
    const RunOutcome run = RunWithInput(sendmail.Program(), {}, "x", std::chrono::milliseconds(200));
    EXPECT_TRUE(run.started);
    EXPECT_EQ(run.exitStatus, 128 + SIGTERM);
}

TEST(RunWithInputTest, StandardOutputIsCapturedUpToItsLimit) {
    FakeSendmail echo("cat \"$(dirname \"$0\")/input\"\nexit 4");
    const std::string input = "line one\nline two\n";
    RunOutcome run = RunWithInput(echo.Program(), {}, input, std::chrono::seconds(30), 1024);
    EXPECT_EQ(run.exitStatus, 4);
    EXPECT_EQ(run.output, input);
    EXPECT_FALSE(run.outputCut);
    // More than the limit: the first bytes are kept, the rest read and dropped.
    const std::string big(300000, 'z');
    run = RunWithInput(echo.Program(), {}, big, std::chrono::seconds(30), 1000);
    EXPECT_EQ(run.exitStatus, 4);
    EXPECT_EQ(run.output, std::string(1000, 'z'));
    EXPECT_TRUE(run.outputCut);
}

TEST(RunWithInputTest, ACapturedProgramThatReadsNothingAndHangsIsEnded) {
    // Its input is larger than a pipe holds and it never reads it: the
    // time-out still ends it.
    FakeSendmail hang("exec sleep 30", false);
    const RunOutcome run =
        RunWithInput(hang.Program(), {}, std::string(1 << 20, 'x'), std::chrono::milliseconds(300), 64);
    EXPECT_TRUE(run.started);
    EXPECT_EQ(run.exitStatus, 128 + SIGTERM);
}

}  // namespace
}  // namespace process
