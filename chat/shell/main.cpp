// SPDX-License-Identifier: MIT
// The chat program vantrel.

#include "chat/shell/startup.h"

int main(int argc, char** argv) { return chat::RunProgram(argc, argv); }
