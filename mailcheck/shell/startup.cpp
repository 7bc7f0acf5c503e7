// SPDX-License-Identifier: MIT
#include "mailcheck/shell/startup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "mailcheck/resources/resources.h"
#include "mailcheck/shell/checker_window.h"
#include "platform/window/window.h"
#include "shared/message_boxes.h"
#include "shared/secrets/password_store.h"

namespace mailcheck {
namespace {

bool NonEmpty(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

bool NamesPlatform(int argc, char** argv) {
    for (int n = 1; n < argc; ++n) {
        if (std::strcmp(argv[n], "-platform") == 0 || std::strcmp(argv[n], "--platform") == 0) return true;
    }
    return false;
}

}  // namespace

int RunChecker(int argc, char** argv) {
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
    secrets::SetPasswordNoticeHandler(
        [](const std::string& message) { WarningBox(win::Desktop, std::string(AttentionTitle), message); });
    RegisterCheckerResources();
    const win::Hwnd frame = CreateCheckerWindow();
    if (frame == win::NoWindow) return 1;
    const int code = win::RunMessageLoop();
    // The window's destruction saves the settings and stops and joins every worker.
    win::DestroyWindow(frame);
    return code;
}

}  // namespace mailcheck
