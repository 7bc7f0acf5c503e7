// SPDX-License-Identifier: MIT
#pragma once
// The command line of the chat program. Options are compared case-sensitively;
// "-HN", "-LRN" and "-LNN" are recognised by their first three characters, and
// "-NI<file>.INI" names the profile file.
//
// One argument: "-HN<hail>", "-LR...", "-LN...", "-XX", "-NI<file>.INI", "-L",
// "-M", "-MC", "-LXX", "-MXX" or "-MCXX" (first match in this order).
// Two or three arguments, only when all differ: the first may be "-NI..."
// (the rest is then ignored) or one of "-L", "-M", "-MC" and their XX forms;
// each further one "-NI..." (which ends the list) or "-L", "-M", "-MC".
// Anything else, and four or more arguments, is ignored.

#include <optional>
#include <string>
#include <vector>

#include "chat/state/hail_argument.h"
#include "chat/state/startup_options.h"

namespace chat {

struct CommandLine {
    StartupOptions options;
    // An XX option was given: the program ends at once when a copy titled
    // "Vantrel" runs (before anything else happens).
    bool exitIfRunning = false;
    std::optional<std::string> profileName;  // from a valid "-NI" argument
    // The fields of the "-HN" argument when ConnectToHailer is set and the
    // argument is usable (see SplitHailArgument).
    std::optional<HailFields> hail;

    bool operator==(const CommandLine&) const = default;
};

// args: the arguments after the program name.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The profile file name of a valid "-NI" argument: it begins with "-NI", is at
// least 8 characters long and ends in ".INI"; names over 1023 characters are
// refused too.
std::optional<std::string> ProfileNameOf(const std::string& arg);

// What "vantrel --help" prints: every option the parser above knows.
extern const char* const UsageText;

// Records the parsed command line for this run: the start-up options, the
// profile file name, and (for "-HN") the hail fields.
void ApplyCommandLine(const CommandLine& commandLine);

}  // namespace chat
