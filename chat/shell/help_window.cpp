// SPDX-License-Identifier: MIT
#include "chat/shell/help_window.h"

#include <sys/stat.h>

#include <string>

#include "platform/process/process.h"
#include "platform/window/window.h"

namespace chat {
namespace {

constexpr char HelpTitle[] = "Vantrel Help";

// The help page lies beside the program's executable in the build tree, and
// in ../share/vantrel/ from the executable's folder once installed.
std::string HelpPage() {
    std::string exe = process::OwnExecutable();
    const auto slash = exe.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
    for (const char* place : {"", "../share/vantrel/"}) {
        const std::string page = folder + place + "vantrel.html";
        struct stat info {};
        if (::stat(page.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return page;
    }
    return folder + "vantrel.html";
}

}  // namespace

void ShowHelp() { win::ShowHelpWindow(HelpTitle, HelpPage()); }
void CloseHelpWindow() { win::CloseHelpWindow(); }

}  // namespace chat
