// SPDX-License-Identifier: MIT
// The mail checker courlet.

#include "mailcheck/shell/startup.h"

int main(int argc, char** argv) { return mailcheck::RunChecker(argc, argv); }
