// SPDX-License-Identifier: MIT
#pragma once
// Runs a program to its end: started with an argument vector (no shell), the
// input written to its standard input, which is then closed, and its exit
// status waited for. The system's sendmail is run this way.

#include <chrono>
#include <iosfwd>
#include <string>
#include <vector>

namespace process {

struct RunOutcome {
    bool started = false;
    int errorNumber = 0;  // when not started
    int exitStatus = 0;   // when started: the exit status, or 128 + the signal that ended it
    // With captureOutput: the first bytes of what the program wrote to its
    // standard output, and whether it wrote more than that (the rest is read
    // and dropped, so the program never blocks on it).
    std::string output;
    bool outputCut = false;
};

// "exit 3", "not started (errno 2)", with the captured output's size.
std::ostream& operator<<(std::ostream& out, const RunOutcome& run);

// A program still running after timeout is ended (SIGTERM, then SIGKILL
// after another second) and counts as ended by that signal. captureOutput
// above 0 collects up to that many bytes of its standard output (which is
// otherwise this program's own); the time-out then covers the input as well.
RunOutcome RunWithInput(const std::string& program, const std::vector<std::string>& args,
                        const std::string& input, std::chrono::milliseconds timeout = std::chrono::minutes(2),
                        std::size_t captureOutput = 0);

}  // namespace process
