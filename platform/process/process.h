// SPDX-License-Identifier: MIT
#pragma once
// Program start without a shell, the switch list of the programs' own
// top-level windows, and this program's own executable.

#include <sys/types.h>

#include <string>
#include <vector>

namespace process {

// Starts program with the argument vector args (argv[1..]) in startDir (empty:
// the current directory); never through a shell. A bare name is looked up on
// PATH; a relative path names the file from the current directory, before the
// change into startDir. Returns the program's pid, or -1 when it could not be started. Does
// not wait: the program is not our child, the system reaps it when it ends.
pid_t Spawn(const std::string& program, const std::vector<std::string>& args,
            const std::string& startDir = {});

// The running program's own executable (/proc/self/exe resolved).
std::string OwnExecutable();

}  // namespace process

namespace switchlist {

// One file per process under $XDG_RUNTIME_DIR/vantrel-switchlist (or
// /tmp/vantrel-switchlist-<uid>), listing this process's top-level windows that
// are in the task list with their current titles. Entries of processes that
// no longer run are ignored and cleaned up.
struct Entry {
    pid_t pid = 0;
    unsigned window = 0;  // the window's id within its process; 0 = no window
    std::string title;
};

// Adds or updates this process's entry for a window; removes it.
void SetEntry(unsigned window, const std::string& title);
void RemoveEntry(unsigned window);
// All live entries of every process of this user, in a stable order.
std::vector<Entry> Entries();

}  // namespace switchlist
