// SPDX-License-Identifier: MIT
#include "shared/start_program.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Checks how a parameter text becomes an argument list and how a program is started with one.
// Splitting treats blanks and double quotes specially and leaves shell characters alone; starting
// hands each argument over whole and returns without waiting for the program to finish.
TEST(SplitProgramParameters, SplitsOnBlanksAndKeepsQuotedParts) {
    struct Case {
        std::string text;
        std::vector<std::string> args;
    };
    // Quotes group characters without ending an argument, so a"b c"d becomes the single argument
    // ab cd. An empty pair still yields an empty argument, and an unclosed quote runs to the end
    // of the text.
    const Case cases[] = {
        {"", {}},
        {"   ", {}},
        {"-M", {"-M"}},
        {"-HN10.0.0.2@6667@6667@21", {"-HN10.0.0.2@6667@6667@21"}},
        {"  -a\t-b  c ", {"-a", "-b", "c"}},
        {"\"/home/u/My Mail/inbox\" -x", {"/home/u/My Mail/inbox", "-x"}},
        {"a\"b c\"d", {"ab cd"}},
        {"\"\" x", {"", "x"}},
        {"$HOME; rm -rf * | cat", {"$HOME;", "rm", "-rf", "*", "|", "cat"}},  // no shell meaning
        {"\"unterminated quote", {"unterminated quote"}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitProgramParameters(c.text), c.args) << c.text;
}

TEST(StartProgram, StartsTheProgramWithItsArgumentsInTheStartFolder) {
    const fs::path dir = fs::temp_directory_path() / ("start_program_test_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The started program gets "a b;*" as one argument, unsplit and unexpanded.
    const std::optional<pid_t> pid = StartProgram(
        "/bin/sh", std::vector<std::string>{"-c", "pwd > out.txt; printf %s \"$0\" >> out.txt", "a b;*"},
        dir.string());
    ASSERT_TRUE(pid.has_value());
    std::string content;
    for (int i = 0; i < 500; ++i) {  // wait for the child to write its file
        std::ifstream in(dir / "out.txt");
        content.assign(std::istreambuf_iterator<char>(in), {});
        // The script writes in two steps, so the loop waits for the last text, for about 5 seconds
        // at most (500 rounds of 10 ms).
        if (content.find("a b;*") != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The temporary path may contain symbolic links; canonical resolves them to match the folder
    // the shell reports.
    EXPECT_EQ(content, fs::canonical(dir).string() + "\na b;*");
    fs::remove_all(dir);
}

TEST(StartProgram, ReportsAProgramThatCannotStart) {
    // A path that cannot be run must show in the return value, not just in a child that ends
    // early.
    EXPECT_FALSE(StartProgram("/nonexistent/program", std::vector<std::string>{}).has_value());
    EXPECT_FALSE(StartProgram("", std::vector<std::string>{}).has_value());
}

}  // namespace
