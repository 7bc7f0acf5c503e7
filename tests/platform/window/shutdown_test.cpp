// SPDX-License-Identifier: MIT
// The end of the message loop: a quit posted early still ends it, and worker
// threads waiting on the GUI thread, or calling it later, return instead of hanging.

#include <atomic>
#include <thread>

#include "tests/platform/window/window_test_support.h"

namespace {

using namespace wintest;

constexpr int DialogId = 9501;

TEST(ShutdownTest, QuitPostedBeforeTheLoopEndsItWithItsCode) {
    EnsureApp();
    win::PostQuit(5);
    EXPECT_EQ(win::RunMessageLoop(), 5);
}

TEST(ShutdownTest, WorkersReturnOnceTheLoopHasEnded) {
    EnsureApp();
    win::DialogTemplate t;
    t.id = DialogId;
    t.cx = 100;
    t.cy = 40;
    t.controls = {Ctl(win::ControlKind::Entry, 1, 0, 0, 100, 12)};
    win::RegisterDialog(t);
    Recorder rec;
    const win::Hwnd d = win::LoadDialog(win::Desktop, DialogId, rec.Proc(), nullptr);

    std::atomic<int> boxResult{-1};
    std::thread boxWorker, quitter;
    // The workers start once the loop runs, as a program's do.
    win::PostToGui([&] {
        boxWorker = std::thread(
            [&] { boxResult = win::MessageBox(d, "Waiting", "for an answer that never comes", win::BoxOk); });
        quitter = std::thread([] {
            for (;;) {
                for (win::Hwnd h : win::TopLevelWindows()) {
                    if (win::KindOf(h) == win::WindowKind::MessageBox) {
                        win::PostQuit(3);
                        return;
                    }
                }
                std::this_thread::yield();
            }
        });
    });
    EXPECT_EQ(win::RunMessageLoop(), 3);
    quitter.join();
    boxWorker.join();
    EXPECT_EQ(boxResult, win::BoxResultError);

    // Nobody processes events any more: calls from workers must not wait for it.
    std::string text = "unset";
    int modal = -1;
    std::thread late([&] {
        win::SetItemText(d, 1, "late");
        text = win::ItemText(d, 1);
        modal = win::ProcessDialog(d);
    });
    late.join();
    EXPECT_EQ(text, "");
    EXPECT_EQ(modal, 2);
    // The GUI thread itself still works directly.
    win::SetItemText(d, 1, "direct");
    EXPECT_EQ(win::ItemText(d, 1), "direct");
}

}  // namespace
