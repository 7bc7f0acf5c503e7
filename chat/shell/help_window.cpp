// SPDX-License-Identifier: MIT
#include "chat/shell/help_window.h"

#include <string>

#include "platform/window/window.h"

namespace chat {
namespace {

constexpr char HelpTitle[] = "Quillet for OS/2";

}  // namespace

void ShowHelp() { win::ShowHelpWindow(HelpTitle, "vantrel.html"); }
void CloseHelpWindow() { win::CloseHelpWindow(); }

}  // namespace chat
