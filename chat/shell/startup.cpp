// SPDX-License-Identifier: MIT
#include "chat/shell/startup.h"

#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "chat/addons/pgp_bridge.h"
#include "chat/notice/notice.h"
#include "chat/resources/resources.h"
#include "chat/session/line_cipher.h"
#include "chat/shell/main_window.h"
#include "chat/state/command_line.h"
#include "chat/state/program_copies.h"
#include "chat/state/settings.h"
#include "package_version.h"
#include "platform/window/window.h"
#include "shared/message_boxes.h"
#include "shared/program_info.h"
#include "shared/secrets/password_store.h"

namespace chat {
namespace {

bool NonEmpty(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

constexpr const char* NoWindowSystem =
    "vantrel: no window system to open the window on. Run it in a desktop session (DISPLAY or "
    "WAYLAND_DISPLAY), or set QT_QPA_PLATFORM to a platform that needs no display (offscreen).";

bool NamesPlatform(int argc, char** argv) {
    for (int n = 1; n < argc; ++n) {
        if (std::strcmp(argv[n], "-platform") == 0 || std::strcmp(argv[n], "--platform") == 0) return true;
    }
    return false;
}

// Without a platform named, an X display or a Wayland display there is none.
bool WindowSystemAvailable(int argc, char** argv) {
    return NonEmpty("QT_QPA_PLATFORM") || NonEmpty("DISPLAY") || NonEmpty("WAYLAND_DISPLAY") ||
           NamesPlatform(argc, argv);
}

// Qt ends the process with abort() when the platform it was asked for (by
// "-platform" or QT_QPA_PLATFORM) cannot be opened, for example "-platform
// xcb" without an X display. While the window system starts, such an end is
// ours: the message above and exit code 1.
QtMessageHandler qtHandler = nullptr;

void StartupMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtFatalMsg) {
        if (qtHandler != nullptr) qtHandler(type, context, text);
        return;
    }
    std::fprintf(stderr, "%s\n(%s)\n", NoWindowSystem, text.toLocal8Bit().constData());
    // No thread of ours runs yet, so the ordinary exit is safe.
    std::exit(1);
}

// Creates the application for the main thread; Qt takes its own options out
// of argc and argv.
bool InitializeWindowSystem(int& argc, char** argv) {
    if (!WindowSystemAvailable(argc, argv)) {
        std::fprintf(stderr, "%s\n", NoWindowSystem);
        return false;
    }
    qtHandler = qInstallMessageHandler(StartupMessageHandler);
    win::Initialize(argc, argv);
    qInstallMessageHandler(qtHandler);
    return true;
}

}  // namespace

int RunProgram(int argc, char** argv) {
    switch (InfoRequestOf(argc, argv)) {
        case InfoRequest::Help:
            std::fputs(UsageText, stdout);
            return 0;
        case InfoRequest::Version:
            std::printf("vantrel %s\n", PackageVersion);
            return 0;
        case InfoRequest::None:
            break;
    }
    if (!InitializeWindowSystem(argc, argv)) return 1;

    const CommandLine commandLine = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    // Nothing has been written and no window exists yet.
    if (commandLine.exitIfRunning && CopyIsRunning()) return 0;
    ApplyCommandLine(commandLine);

    secrets::SetPasswordProgram("vantrel");
    secrets::SetPasswordNoticeHandler(
        [](const std::string& message) { WarningBox(win::Desktop, "Attention!", message); });
    SetLineCipher({PgpEncrypt, PgpDecrypt});
    RegisterChatResources();
    // The main window's initialisation loads the settings and carries out the
    // start-up options; its destruction saves them.
    const win::Hwnd frame = CreateMainWindow();
    if (frame == win::NoWindow) return 1;
    const int code = win::RunMessageLoop();
    // The window's destruction stops and joins the workers; the notices they
    // left are cut short. No thread of ours runs after this.
    win::DestroyWindow(frame);
    StopNoticePlayer();
    return code;
}

}  // namespace chat
