// SPDX-License-Identifier: MIT
#pragma once
// The program's help: HTML pages shipped with the program, shown in a help
// window titled "Vantrel Help".

namespace chat {

void ShowHelp();
void CloseHelpWindow();

}  // namespace chat
