// SPDX-License-Identifier: MIT
#include "mailcheck/shell/startup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "mailcheck/resources/resources.h"
#include "mailcheck/shell/checker_window.h"
#include "package_version.h"
#include "platform/window/window.h"
#include "shared/message_boxes.h"
#include "shared/program_info.h"
#include "shared/secrets/password_store.h"

namespace mailcheck {
namespace {

// A variable that is set but empty counts as missing: DISPLAY="" gives false, just as an unset
// DISPLAY does. The null test has to come first, since getenv returns null for an unset name.
bool NonEmpty(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

// Starts at 1 to skip the program name and compares whole arguments. Only the presence of the
// option matters here; the word after it is not looked at.
bool NamesPlatform(int argc, char** argv) {
    for (int n = 1; n < argc; ++n) {
        if (std::strcmp(argv[n], "-platform") == 0 || std::strcmp(argv[n], "--platform") == 0) return true;
    }
    return false;
}

constexpr const char* UsageText =
    "Usage: courlet [OPTION]\n"
    "A small POP3 mail checker that recognises Vantrel hails. Its window has no\n"
    "title bar: drag it from anywhere, double-click it to end the program, and\n"
    "click it with the right mouse button for its menu (Settings, Check for mail\n"
    "now, Preview mail, Vantrel settings, About).\n"
    "\n"
    "  -h, --help      show this help and end\n"
    "      --version   show the version and end\n"
    "\n"
    "The settings are kept in COURLET.INI in the current folder; started from the\n"
    "application menu, that is ~/.local/share/courlet/.\n"
    "See man courlet, and Help in the program's menu.\n";

}  // namespace

int RunChecker(int argc, char** argv) {
    // Answered before anything touches the window system, so --help and --version also work on a
    // machine without a display.
    switch (InfoRequestOf(argc, argv)) {
        case InfoRequest::Help:
            std::fputs(UsageText, stdout);
            return 0;
        case InfoRequest::Version:
            std::printf("courlet %s\n", PackageVersion);
            return 0;
        case InfoRequest::None:
            break;
    }
    // One of the three variables or a platform option is enough to go on. The test runs before
    // win::Initialize, so a missing display ends in this message and exit code 1.
    if (!NonEmpty("QT_QPA_PLATFORM") && !NonEmpty("DISPLAY") && !NonEmpty("WAYLAND_DISPLAY") &&
        !NamesPlatform(argc, argv)) {
        std::fprintf(
            stderr,
            "courlet: no window system to open the window on. Run it in a desktop session (DISPLAY or "
            "WAYLAND_DISPLAY), or set QT_QPA_PLATFORM to a platform that needs no display (offscreen).\n");
        return 1;
    }
    win::Initialize(argc, argv);
    secrets::SetPasswordProgram("courlet");
    // Set before the window is created, so a notice raised during creation already has a handler.
    // The box belongs to the desktop because no checker window exists yet.
    secrets::SetPasswordNoticeHandler(
        [](const std::string& message) { WarningBox(win::Desktop, std::string(AttentionTitle), message); });
    RegisterCheckerResources();
    const win::Hwnd frame = CreateCheckerWindow();
    if (frame == win::NoWindow) return 1;
    // The loop's exit code is held in a local because the window must still be destroyed before it
    // can be returned.
    const int code = win::RunMessageLoop();
    // The window's destruction saves the settings and stops and joins every worker.
    win::DestroyWindow(frame);
    return code;
}

}  // namespace mailcheck
