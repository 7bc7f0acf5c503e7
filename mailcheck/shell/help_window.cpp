// SPDX-License-Identifier: MIT
// The mail checker's help page, courlet.html, in the help window.

#include <sys/stat.h>

#include <string>

#include "mailcheck/shell/checker_window.h"
#include "platform/process/process.h"

namespace mailcheck {
namespace {

constexpr char HelpTitle[] = "Courlet Help";

// The page lies beside the program in the build tree; installed, the program
// is libexec/courlet/courlet and the page share/courlet/courlet.html.
std::string HelpPage() {
    const std::string exe = process::OwnExecutable();
    const auto slash = exe.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
    for (const char* place : {"", "../../share/courlet/", "../share/courlet/"}) {
        const std::string page = folder + place + "courlet.html";
        struct stat info {};
        if (::stat(page.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return page;
    }
    return folder + "courlet.html";
}

}  // namespace

void ShowCheckerHelp() { win::ShowHelpWindow(HelpTitle, HelpPage()); }
void CloseCheckerHelp() { win::CloseHelpWindow(); }

}  // namespace mailcheck
