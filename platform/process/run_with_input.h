// SPDX-License-Identifier: MIT
#pragma once
// Runs a program to its end: started with an argument vector (no shell), the
// input written to its standard input, which is then closed, and its exit
// status waited for. The system's sendmail is run this way.

#include <chrono>
#include <string>
#include <vector>

namespace process {

struct RunOutcome {
    bool started = false;
    int errorNumber = 0;  // when not started
    int exitStatus = 0;   // when started: the exit status, or 128 + the signal that ended it
};

// A program still running after timeout is ended (SIGTERM, then SIGKILL
// after another second) and counts as ended by that signal.
RunOutcome RunWithInput(const std::string& program, const std::vector<std::string>& args,
                        const std::string& input,
                        std::chrono::milliseconds timeout = std::chrono::minutes(2));

}  // namespace process
