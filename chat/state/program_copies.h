// SPDX-License-Identifier: MIT
#pragma once
// Other copies of the chat program: the check for a running copy (through the
// switch list of top-level window titles) and starting a new copy of this
// program's own executable, with an argument vector and never through a shell.

#include <functional>
#include <string>
#include <vector>

#include "platform/process/process.h"

namespace chat {

// A running copy lists a window with exactly this title.
inline constexpr const char* RunningCopyTitle = "Vantrel";

using SwitchListReader = std::function<std::vector<switchlist::Entry>()>;

// True when the switch list holds an entry that has a window and whose title
// is exactly "Vantrel".
bool CopyIsRunning(const SwitchListReader& readList = switchlist::Entries);

// Starts a copy with the single argument "-HN" + HailArgument, so that the
// copy connects to the hailer. Refused (false) when the copy would refuse that
// argument (SplitHailArgument: empty fields, a control character, a port
// outside 1..9999, too long); false as well when the copy cannot be started.
// The argument is one element of the new program's argument vector: whatever
// the hail text holds, it cannot become a second argument or another option.
bool StartCopyWithHail();
// Starts a copy that listens at once: "-LNN" (network 1: the local-network
// address) or "-LRN" (else: the dial-up address).
bool StartListeningCopy(int network);

// The same with another executable in place of this program's own (tests).
bool StartCopyWithHail(const std::string& executable);
bool StartListeningCopy(int network, const std::string& executable);

}  // namespace chat
