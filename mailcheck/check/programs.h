// SPDX-License-Identifier: MIT
#pragma once
// The programs a check starts: the user's mail program and, on a hail, the
// chat program `vantrel` with "-M" (its hail monitor on at start). Both are
// started with an argument vector, never through a shell.
//
// The chat program: `ChatFolder`/vantrel, started in `ChatFolder`; with no
// folder set, the `vantrel` beside this program's own executable, started in
// the current directory. It counts as running when the switch list holds a
// window of a process whose executable is named `vantrel`, or a window titled
// "Vantrel" (its main window's title, also while connected: "Vantrel     Connected
// to ..."), so a hail never starts a second copy.

#include <functional>
#include <string>
#include <vector>

#include "mailcheck/state/check_texts.h"
#include "mailcheck/state/checker_settings.h"
#include "platform/process/process.h"

namespace mailcheck {

inline constexpr const char* ChatProgramName = "vantrel";
inline constexpr const char* ChatStartArgument = "-M";
inline constexpr const char* ChatWindowTitle = "Vantrel";

// ---------------------------------------------------------------- mail program

enum class MailProgramCheck { Start, NotSet, NotFound };
MailProgramCheck CheckMailProgram(const std::string& program);
// The folder the program starts in: the path up to its last "/" ("/" itself
// for a program in the root); empty (the current directory) without a "/".
std::string MailProgramFolder(const std::string& program);

// Starts MailProgram with MailProgramArgs split into words (blanks; double
// quotes group), or calls warn with the reason. A failed start is not told.
void StartMailProgram(const CheckerSettings& s, const std::function<void(const std::string& text)>& warn);

// ---------------------------------------------------------------- chat program

// The chat program's path for a ChatFolder (one "/" between, whether or not
// the folder ends with one); ownFolder stands in for an empty ChatFolder, and
// without a chat program there the bare name is looked up on PATH.
std::string ChatProgramPath(const std::string& chatFolder, const std::string& ownFolder);
bool StartChatProgramForHail(const CheckerSettings& s);

using SwitchListReader = std::function<std::vector<switchlist::Entry>()>;
using ExecutableNameOf = std::function<std::string(pid_t)>;
// The file name (without folder) of a running process's executable; empty
// when it cannot be read.
std::string ExecutableName(pid_t pid);
bool IsChatProgramRunning(const SwitchListReader& read = switchlist::Entries,
                          const ExecutableNameOf& executableOf = ExecutableName);

}  // namespace mailcheck
