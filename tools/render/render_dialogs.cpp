// SPDX-License-Identifier: MIT
// render_dialogs: builds dialogs from their templates on the offscreen platform
// and writes each as a PNG file.
//
//   render_dialogs OUTDIR            every registered dialog
//   render_dialogs OUTDIR ID...      the dialogs with these ids
//
// Files are named dialog-<id>.png. The exit status is 1 when a dialog could not
// be built or written.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/window/automation.h"
#include "platform/window/window.h"
#include "shared/dialog_frame.h"
#include "shared/frame_flags.h"
#include "tools/render/test_dialog.h"

#ifdef RENDER_WITH_CHAT_RESOURCES
#include "chat/resources/resources.h"
#endif

namespace {

// Dialog ids are small numbers; this covers every id the programs use.
constexpr int HighestDialogId = 32767;

void RegisterTemplates() {
    render::RegisterTestDialog();
#ifdef RENDER_WITH_CHAT_RESOURCES
    chat::RegisterChatResources();
#endif
}

std::vector<int> AllDialogIds() {
    std::vector<int> ids;
    for (int id = 1; id <= HighestDialogId; ++id) {
        if (win::FindDialogTemplate(id) != nullptr) ids.push_back(id);
    }
    return ids;
}

bool ParseId(const char* text, int& id) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value <= 0 || value > HighestDialogId) return false;
    id = static_cast<int>(value);
    return true;
}

// A dialog with a menu of its own id is a frame's client (a main window):
// it is shown in a frame with its menu bar; every other one as a dialog.
win::Hwnd Build(int id) {
    const win::DialogTemplate* t = win::FindDialogTemplate(id);
    if (t == nullptr) return win::NoWindow;
    if (win::FindMenuTemplate(id) != nullptr) {
        const win::DialogProc proc = [](win::Hwnd dialog, const win::Message& m) -> std::intptr_t {
            DialogFrameHelper(win::FrameOf(dialog), dialog, m);
            return 0;
        };
        return OpenFrameDialog(win::Desktop, id, proc, t->title, frame_flags::Decorated | win::FrameMenu);
    }
    const win::DialogProc proc = [](win::Hwnd dialog, const win::Message& m) -> std::intptr_t {
        DialogFrameHelper(dialog, dialog, m);
        return 0;
    };
    return OpenDialog(win::Desktop, id, proc);
}

bool Render(int id, const std::filesystem::path& dir) {
    const win::Hwnd window = Build(id);
    if (window == win::NoWindow) {
        std::fprintf(stderr, "render_dialogs: no dialog %d\n", id);
        return false;
    }
    const std::string path = (dir / ("dialog-" + std::to_string(id) + ".png")).string();
    const bool ok = win::GrabToPng(window, path);
    win::DestroyWindow(window);
    if (!ok) {
        std::fprintf(stderr, "render_dialogs: could not write %s\n", path.c_str());
        return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: render_dialogs OUTDIR [ID...]\n");
        return 2;
    }
    // Offscreen unless the caller chose a platform.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const std::filesystem::path dir = argv[1];
    std::vector<int> ids;
    for (int i = 2; i < argc; ++i) {
        int id = 0;
        if (!ParseId(argv[i], id)) {
            std::fprintf(stderr, "render_dialogs: not a dialog id: %s\n", argv[i]);
            return 2;
        }
        ids.push_back(id);
    }
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "render_dialogs: cannot create %s: %s\n", dir.c_str(), ec.message().c_str());
        return 1;
    }

    int qtArgc = 1;
    win::Initialize(qtArgc, argv);
    RegisterTemplates();
    if (ids.empty()) ids = AllDialogIds();

    bool allWritten = true;
    for (int id : ids) allWritten = Render(id, dir) && allWritten;
    return allWritten ? 0 : 1;
}
