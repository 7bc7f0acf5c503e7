// SPDX-License-Identifier: MIT
#include "chat/state/program_copies.h"

#include <cstdio>
#include <cstdlib>

#include "chat/state/hail_argument.h"

namespace chat {
namespace {

// The copy starts in the current directory, so a bare profile name finds the
// same profile file.
bool StartCopy(const std::string& executable, const std::string& argument) {
    if (executable.empty()) return false;
    return process::Spawn(executable, {argument}) > 0;
}

}  // namespace

bool CopyIsRunning(const SwitchListReader& readList) {
    for (const switchlist::Entry& entry : readList()) {
        if (entry.window != 0 && entry.title == RunningCopyTitle) return true;
    }
    return false;
}

bool StartCopyWithHail() { return StartCopyWithHail(process::OwnExecutable()); }

bool StartListeningCopy(int network) { return StartListeningCopy(network, process::OwnExecutable()); }

bool StartCopyWithHail(const std::string& executable) {
    // A copy that would refuse its argument is never started: it could not act.
    const std::string argument = std::string(HailArgumentPrefix) + HailArgument.Get();
    if (!SplitHailArgument(argument)) return false;
    return StartCopy(executable, argument);
}

bool StartListeningCopy(int network, const std::string& executable) {
    return StartCopy(executable, network == 1 ? "-LNN" : "-LRN");
}

}  // namespace chat
