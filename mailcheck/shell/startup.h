// SPDX-License-Identifier: MIT
#pragma once

namespace mailcheck {

// Starts the window system, shows the checker window and runs the message
// loop; returns the exit code (1 when the window system or the window could
// not be made). Every worker has ended and been joined when it returns.
int RunChecker(int argc, char** argv);

}  // namespace mailcheck
