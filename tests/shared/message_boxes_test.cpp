// SPDX-License-Identifier: MIT
#include "shared/message_boxes.h"

#include <gtest/gtest.h>

#include "tests/shared/gui_test_support.h"

namespace {

// Checks the title, warning, error and confirmation helpers, mostly by opening boxes and answering
// them from code. A box call does not return until the box is answered, so the answer is arranged
// beforehand through a posted callback or win::AnswerNextBox, or the call runs on a worker while
// the test handles events. The title test needs no window: "Error! " has 7 characters, so 248 more
// reach the limit of 255 exactly and the added "xyz" is dropped.
TEST(ErrorCodeTitle, PrefixesTheMessageAndCutsAt255) {
    EXPECT_EQ(ErrorCodeTitle("Can't get host name! Error code : "),
              "Error! Can't get host name! Error code : ");
    EXPECT_EQ(ErrorCodeTitle(""), "Error! ");
    const std::string fits(248, 'm');
    EXPECT_EQ(ErrorCodeTitle(fits), "Error! " + fits);
    EXPECT_EQ(ErrorCodeTitle(fits + "xyz"), "Error! " + fits);
    EXPECT_EQ(ErrorCodeTitle(std::string(5000, 'm')).size(), ErrorCodeTitleLimit);
}

class MessageBoxTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureWindowLayer(); }
};

struct SeenBox {
    std::string title, text;
    bool found = false;
};

// Answers the next box that opens with result after noting its title and text.
void AnswerWhenShown(SeenBox& seen, int result) {
    // The callback waits until the box call that follows handles events, by which time the box is
    // up. It holds seen by reference, so seen must outlive that call.
    win::PostToGui([&seen, result] {
        for (win::Hwnd w : win::TopLevelWindows()) {
            if (win::KindOf(w) != win::WindowKind::MessageBox) continue;
            QWidget* box = WidgetOf(w);
            // found is set only here; if no box is open when the callback runs, it stays false and
            // the tests stop at ASSERT_TRUE.
            seen = {box != nullptr ? box->windowTitle().toStdString() : std::string(), win::BoxText(w), true};
            win::AnswerBox(w, result);
            return;
        }
    });
}

TEST_F(MessageBoxTest, ErrorCodeBoxShowsTheTitleAndTheNumber) {
    SeenBox seen;
    AnswerWhenShown(seen, win::BoxResultOk);
    EXPECT_EQ(ErrorCodeBox(61, "Can't get host name! Error code : "), win::BoxResultOk);
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(seen.title, "Error! Can't get host name! Error code : ");
    EXPECT_EQ(seen.text, "61");
}

TEST_F(MessageBoxTest, WarningBoxReturnsTheButtonPressed) {
    SeenBox seen;
    AnswerWhenShown(seen, win::BoxResultOk);
    EXPECT_EQ(WarningBox(win::Desktop, "Attention!", "No log file found."), win::BoxResultOk);
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(seen.title, "Attention!");
    EXPECT_EQ(seen.text, "No log file found.");
}

TEST_F(MessageBoxTest, WorkerThreadWaitsForTheAnswer) {
    std::atomic<int> result{-1};
    std::thread worker([&] { result = ErrorCodeBox(10061, "Cannot connect to port! Error code : "); });
    // The box runs here, on the GUI thread; answer it once it is up.
    std::string text;
    while (result == -1) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        for (win::Hwnd w : win::TopLevelWindows()) {
            // The empty text doubles as a flag: once "10061" has been read, later rounds do not
            // answer the box again.
            if (win::KindOf(w) == win::WindowKind::MessageBox && text.empty()) {
                text = win::BoxText(w);
                win::AnswerBox(w, win::BoxResultOk);
            }
        }
    }
    // Joining before the loop ends would block the thread that has to show the box, and the worker
    // would wait forever.
    worker.join();
    EXPECT_EQ(result, win::BoxResultOk);
    EXPECT_EQ(text, "10061");
}

TEST_F(MessageBoxTest, ConfirmBoxIsTrueUnlessCancelled) {
    // Among these results only cancel counts as a refusal; BoxResultError confirms too.
    const std::pair<int, bool> cases[] = {
        {win::BoxResultOk, true}, {win::BoxResultCancel, false}, {win::BoxResultError, true}};
    for (const auto& [answer, confirmed] : cases) {
        win::AnswerNextBox(answer);
        EXPECT_EQ(ConfirmBox(win::Desktop, "Attention!", "Are you sure?"), confirmed) << answer;
    }
}

}  // namespace
