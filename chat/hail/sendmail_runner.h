// SPDX-License-Identifier: MIT
#pragma once
// Runs a program the way the sendmail way needs it: started with an argument
// vector (no shell), the input written to its standard input, which is then
// closed, and its end waited for.

#include <chrono>
#include <string>
#include <vector>

#include "chat/hail/sendmail_hail.h"

namespace chat {

// A program still running after timeout is ended (SIGTERM, then SIGKILL
// after another second) and counts as ended by that signal.
SendmailRun RunWithInput(const std::string& program, const std::vector<std::string>& args,
                         const std::string& input,
                         std::chrono::milliseconds timeout = std::chrono::minutes(2));

}  // namespace chat
