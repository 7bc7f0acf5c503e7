// SPDX-License-Identifier: MIT
#include "chat/shell/startup.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "chat/shell/command_line.h"
#include "chat/shell/program_copies.h"
#include "chat/shell/settings.h"

#include <cstdio>

#include "chat/resources/resources.h"
#include "chat/shell/main_window.h"
#include "chat/shell/password_store.h"
#include "platform/window/window.h"
#include "shared/message_boxes.h"

namespace chat {
namespace {

bool NonEmpty(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

// Qt ends the process when it finds no display, so look first: without a
// platform named, an X display or a Wayland display there is none.
bool WindowSystemAvailable() {
    return NonEmpty("QT_QPA_PLATFORM") || NonEmpty("DISPLAY") || NonEmpty("WAYLAND_DISPLAY");
}

// Creates the application for the main thread; Qt takes its own options out
// of argc and argv.
bool InitializeWindowSystem(int& argc, char** argv) {
    if (!WindowSystemAvailable()) return false;
    win::Initialize(argc, argv);
    return true;
}

}  // namespace

int RunProgram(int argc, char** argv) {
    if (!InitializeWindowSystem(argc, argv)) return 1;

    const CommandLine commandLine = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (commandLine.exitIfRunning) ExitIfRunning();
    ApplyCommandLine(commandLine);

    SetPasswordNoticeHandler([](const std::string& message) {
        WarningBox(win::Desktop, "Attention!", message);
    });
    RegisterChatResources();
    // The main window's initialisation loads the settings and carries out the
    // start-up options; its destruction saves them.
    const win::Hwnd frame = CreateMainWindow();
    if (frame == win::NoWindow) return 1;
    const int code = win::RunMessageLoop();
    win::DestroyWindow(frame);
    // Workers still running end with the process: leave without running the
    // destructors of the state they may still be using.
    std::fflush(nullptr);
    std::_Exit(code);
}

}  // namespace chat
