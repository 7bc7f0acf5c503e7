// SPDX-License-Identifier: MIT
#pragma once
// The program's help: HTML pages shipped with the program, shown in a help
// window titled "Quillet for OS/2".

namespace chat {

void ShowHelp();
void CloseHelpWindow();

}  // namespace chat
