// SPDX-License-Identifier: MIT
#pragma once
// The chat program's start-up, in order: the window system for the main
// thread, the command line (which may end the program at once for the XX
// options when a copy is already running), then the program itself.

namespace chat {

// The program entry: 0 after a normal end, 1 when the window system cannot be
// set up.
int RunProgram(int argc, char** argv);

}  // namespace chat
