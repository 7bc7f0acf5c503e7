// SPDX-License-Identifier: MIT
#include "chat/shell/help_window.h"

#include <string>

#include "platform/process/process.h"
#include "platform/window/window.h"

namespace chat {
namespace {

constexpr char HelpTitle[] = "Quillet for OS/2";

// The help page lies beside the program's executable.
std::string HelpPage() {
    std::string exe = process::OwnExecutable();
    const auto slash = exe.rfind('/');
    return (slash == std::string::npos ? std::string() : exe.substr(0, slash + 1)) + "vantrel.html";
}

}  // namespace

void ShowHelp() { win::ShowHelpWindow(HelpTitle, HelpPage()); }
void CloseHelpWindow() { win::CloseHelpWindow(); }

}  // namespace chat
