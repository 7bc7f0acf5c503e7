// SPDX-License-Identifier: MIT
// The layer from worker threads: sends run on the GUI thread and wait, the
// GUI thread stays live while a worker waits on a modal dialog or a message
// box, and message boxes and file dialogs are answered.

#include <QTimer>
#include <atomic>
#include <thread>

#include "platform/window/internal.h"
#include "tests/platform/window/window_test_support.h"

namespace {

using namespace wintest;
using win::ControlKind;

// Calls the window layer from worker threads while the test body plays the GUI thread. A worker's
// call completes only while that thread processes events, so a test starts its worker, pumps with
// ProcessUntil until the result is there, and joins afterwards; joining first would hang. The
// results are handed over in atomics, with -1 meaning that the call has not returned yet.
// ThreadsTest gives each test a visible dialog whose Recorder notes messages, such as timer ticks,
// that arrive during the wait.
constexpr int WorkDialogId = 9401;
constexpr int ModalDialogId = 9402;
constexpr int Field = 1, Items = 2, Area = 3;

// Returns NoWindow while no such window is open, so it can be polled until a worker's box or file
// dialog appears.
win::Hwnd FindTopLevel(win::WindowKind kind) {
    for (win::Hwnd h : win::TopLevelWindows()) {
        if (win::KindOf(h) == kind) return h;
    }
    return win::NoWindow;
}

class ThreadsTest : public WindowTest {
protected:
    void SetUp() override {
        win::DialogTemplate t;
        t.id = WorkDialogId;
        t.cx = 200;
        t.cy = 100;
        t.controls = {Ctl(ControlKind::Entry, Field, 0, 0, 100, 12),
                      Ctl(ControlKind::ListBox, Items, 100, 0, 100, 100, {}, win::Sorted),
                      Ctl(ControlKind::MultiLine, Area, 0, 12, 100, 88)};
        win::RegisterDialog(t);
        win::DialogTemplate m;
        m.id = ModalDialogId;
        m.title = "Asked by a worker";
        m.cx = 80;
        m.cy = 30;
        win::RegisterDialog(m);
        dialog = win::LoadDialog(win::Desktop, WorkDialogId, rec.Proc(), nullptr);
        win::ShowWindow(dialog, true);
    }
    // A member and not a local of SetUp, because the dialog's procedure refers to it until
    // TearDown has destroyed the dialog.
    Recorder rec;
    win::Hwnd dialog = win::NoWindow;
};

TEST_F(ThreadsTest, WorkerCallsRunOnTheGuiThreadAndSeeTheirResults) {
    std::atomic<bool> done{false};
    std::atomic<int> mismatches{0};
    std::atomic<bool> procOnGui{true};
    rec.extra = [&](win::Hwnd, const win::Message&) -> std::intptr_t {
        if (!win::IsGuiThread()) procOnGui = false;
        return 1;
    };
    const win::Hwnd d = dialog;
    std::thread worker([&, d] {
        EXPECT_FALSE(win::IsGuiThread());
        for (int i = 0; i < 200; ++i) {
            const std::string text = "line " + std::to_string(i);
            win::SetItemText(d, Field, text);
            // Each call returns only after the GUI thread has carried it out, so the worker must
            // read back exactly what it has just set.
            if (win::ItemText(d, Field) != text) ++mismatches;
            win::ListInsert(d, Items, text);
            // The current length is the insertion point, so each line is appended. After 200 lines
            // that each end in a newline there are 201, the last one empty.
            win::MleInsert(d, Area, win::MleTextLength(d, Area), text + "\n");
            win::PostCommand(d, 1000 + i);
        }
        done = true;
    });
    EXPECT_TRUE(ProcessUntil([&] { return done.load(); }));
    worker.join();
    // Posting does not wait, so commands can still be queued when the worker has finished.
    Drain();
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(win::ListCount(dialog, Items), 200);
    EXPECT_EQ(win::ListItemText(dialog, Items, 0), "line 0");
    EXPECT_EQ(win::ListItemText(dialog, Items, 1), "line 1");
    EXPECT_EQ(win::ListItemText(dialog, Items, 2), "line 10");  // sorted
    EXPECT_EQ(win::MleLineCount(dialog, Area), 201);
    // Posted commands arrive in the order they were posted.
    const auto commands = rec.Of(win::Msg::Command);
    ASSERT_EQ(commands.size(), 200u);
    for (std::size_t i = 0; i < commands.size(); ++i) EXPECT_EQ(commands[i].p1, 1000 + static_cast<int>(i));
    EXPECT_TRUE(procOnGui);
}

TEST_F(ThreadsTest, WorkerWaitsOnAModalDialogWhileTheGuiKeepsTicking) {
    Recorder modalRec;
    const win::Hwnd modal = win::LoadDialog(dialog, ModalDialogId, modalRec.Proc(), nullptr);
    win::StartTimer(dialog, 9, 2);
    std::atomic<int> result{-1};
    // Loading leaves the dialog hidden and ProcessDialog shows it, so the visibility awaited below
    // tells that the worker has entered its wait.
    std::thread worker([&] { result = win::ProcessDialog(modal); });
    // The worker is blocked; the GUI thread is not: the timer keeps ticking.
    ASSERT_TRUE(ProcessUntil([&] { return rec.Count(win::Msg::Timer, 9) >= 5 && win::IsVisible(modal); }));
    // Five ticks have been handled and the call has still not returned.
    EXPECT_EQ(result, -1);
    win::DismissDialog(modal, 77);
    EXPECT_TRUE(ProcessUntil([&] { return result != -1; }));
    worker.join();
    EXPECT_EQ(result, 77);
    // Dismissing ends the wait but does not destroy the window; its owner still has to do that.
    EXPECT_TRUE(win::IsWindow(modal));
}

TEST_F(ThreadsTest, WorkerWaitingOnADialogThatIsDestroyedGetsTwo) {
    Recorder modalRec;
    const win::Hwnd modal = win::LoadDialog(win::Desktop, ModalDialogId, modalRec.Proc(), nullptr);
    std::atomic<int> result{-1};
    std::thread worker([&] { result = win::ProcessDialog(modal); });
    ASSERT_TRUE(ProcessUntil([&] { return win::IsVisible(modal); }));
    // No result was ever given with DismissDialog, so the waiting call must be released by the
    // destruction itself, with 2.
    win::DestroyWindow(modal);
    EXPECT_TRUE(ProcessUntil([&] { return result != -1; }));
    worker.join();
    EXPECT_EQ(result, 2);
}

TEST_F(ThreadsTest, MessageBoxFromAWorkerIsAnsweredOnTheGuiThread) {
    std::atomic<int> result{-1};
    std::thread worker([&] {
        result = win::MessageBox(dialog, "Attention!", "Proceed?", win::BoxYesNo | win::BoxIconQuestion);
    });
    win::Hwnd box = win::NoWindow;
    ASSERT_TRUE(
        ProcessUntil([&] { return (box = FindTopLevel(win::WindowKind::MessageBox)) != win::NoWindow; }));
    EXPECT_EQ(win::BoxText(box), "Proceed?");
    EXPECT_EQ(win::WindowText(box), "Attention!");
    EXPECT_EQ(win::Owner(box), dialog);
    // A refused answer leaves the box open, which is why the next one can still succeed.
    EXPECT_FALSE(win::AnswerBox(box, win::BoxResultCancel));  // no such button
    EXPECT_TRUE(win::AnswerBox(box, win::BoxResultNo));
    EXPECT_TRUE(ProcessUntil([&] { return result != -1; }));
    worker.join();
    EXPECT_EQ(result, win::BoxResultNo);
    EXPECT_FALSE(win::IsWindow(box));
}

TEST_F(ThreadsTest, MessageBoxOnTheGuiThreadRunsANestedLoop) {
    win::StartTimer(dialog, 4, 1);
    // Has to be set up before the box opens, since MessageBox does not return until it is
    // answered. The nested loop fires this timer.
    QTimer::singleShot(10, [] {
        for (win::Hwnd h : win::TopLevelWindows())
            if (win::KindOf(h) == win::WindowKind::MessageBox) win::AnswerBox(h, win::BoxResultCancel);
    });
    EXPECT_EQ(win::MessageBox(win::Desktop, "Title", "Text", win::BoxOkCancel), win::BoxResultCancel);
    // No events are processed between the box's return and this check, so the ticks must have come
    // from the nested loop.
    EXPECT_GT(rec.Count(win::Msg::Timer, 4), 0);
}

TEST_F(ThreadsTest, AnswersGivenInAdvanceAreUsedInOrder) {
    win::AnswerNextBox(win::BoxResultYes);
    win::AnswerNextBox(win::BoxResultCancel);
    std::atomic<int> first{-1}, second{-1};
    std::thread worker([&] {
        first = win::MessageBox(win::Desktop, "a", "first", win::BoxYesNo);
        second = win::MessageBox(win::Desktop, "b", "second", win::BoxOkCancel);
    });
    // Waiting for the second result is enough: the worker opens the second box only after the
    // first has returned.
    EXPECT_TRUE(ProcessUntil([&] { return second != -1; }));
    worker.join();
    EXPECT_EQ(first, win::BoxResultYes);
    EXPECT_EQ(second, win::BoxResultCancel);

    win::AnswerNextFileDialog(std::string("/tmp/chosen.txt"));
    // An empty optional stands for a cancelled dialog, and it takes its turn in the queue like a
    // file name.
    win::AnswerNextFileDialog(std::nullopt);
    EXPECT_EQ(win::FileDialog(win::Desktop, "Open", "/tmp", false),
              std::optional<std::string>("/tmp/chosen.txt"));
    EXPECT_EQ(win::FileDialog(win::Desktop, "Open", "/tmp", false), std::nullopt);
}

TEST_F(ThreadsTest, OpenFileDialogIsListedAndAnswered) {
    // Not atomic, so it may be read only after done is set and the worker joined; the worker
    // writes it before done.
    std::optional<std::string> chosen{"unset"};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        chosen = win::FileDialog(dialog, "Send file", "/tmp/*", false);
        done = true;
    });
    win::Hwnd open = win::NoWindow;
    ASSERT_TRUE(
        ProcessUntil([&] { return (open = FindTopLevel(win::WindowKind::FileDialog)) != win::NoWindow; }));
    EXPECT_EQ(win::WindowText(open), "Send file");
    win::SendToGui([open] { win::detail::AnswerFileDialog(open, std::string("/tmp/x")); });
    EXPECT_TRUE(ProcessUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_EQ(chosen, std::optional<std::string>("/tmp/x"));
}

}  // namespace
