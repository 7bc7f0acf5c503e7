// SPDX-License-Identifier: MIT
// One empty frame built by the window layer, as the chat program builds its
// main window: with AUTOMATION_SOCKET set it serves the automation interface,
// so its start-up can be measured the same way as the chat program's.

#include <cstdint>

#include "platform/window/window.h"
#include "tools/bench_minimal_qt/shown_reporter.h"

namespace {

constexpr int MainWindowId = 256;  // the same id as the chat program's main window

std::intptr_t MinimalProc(win::Hwnd, const win::Message&) { return 1; }

}  // namespace

int main(int argc, char** argv) {
    win::Initialize(argc, argv);
    bench::ReportFirstExpose();
    win::DialogTemplate t;
    t.id = MainWindowId;
    t.title = "Minimal";
    t.cx = 200;
    t.cy = 100;
    win::RegisterDialog(std::move(t));
    const win::Hwnd frame =
        win::CreateFrame(win::Desktop, MainWindowId, MinimalProc, "Minimal",
                         win::FrameTitleBar | win::FrameSysMenu | win::FrameTaskList, nullptr);
    if (frame == win::NoWindow) return 1;
    win::ShowWindow(frame, true);
    return win::RunMessageLoop();
}
