// SPDX-License-Identifier: MIT
#include "chat/shell/startup.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "chat/shell/command_line.h"
#include "chat/shell/program_copies.h"
#include "chat/shell/settings.h"

#ifdef VANTREL_HAVE_WINDOW_LAYER
#include "platform/window/window.h"
#else
#include <QApplication>
#endif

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
#ifdef VANTREL_HAVE_WINDOW_LAYER
    win::Initialize(argc, argv);
#else
    // Until the window layer is linked: the application object it would make.
    // It lives until the process ends.
    if (QCoreApplication::instance() == nullptr) new QApplication(argc, argv);
#endif
    return true;
}

}  // namespace

int RunProgram(int argc, char** argv) {
    if (!InitializeWindowSystem(argc, argv)) return 1;

    const CommandLine commandLine = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (commandLine.exitIfRunning) ExitIfRunning();
    ApplyCommandLine(commandLine);

    // The main window takes over here: CreateMainWindow (whose initialisation
    // loads the settings and carries out the start-up options), the message
    // loop, and its destruction, which saves the settings. Until it exists,
    // the program loads and saves the settings and ends.
    LoadSettings();
    SaveSettings();
    return 0;
}

}  // namespace chat
