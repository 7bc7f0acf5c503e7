// SPDX-License-Identifier: MIT
// The typed line taken from LocalEntry: the length limit and its box, the
// echo, and an empty line.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "chat/notice/notice.h"
#include "chat/resources/resources.h"
#include "chat/session/sender.h"
#include "chat/shell/main_window.h"
#include "chat/state/settings.h"
#include "platform/window/automation.h"
#include "platform/window/window.h"

namespace {

using namespace chat;

class TypedTextTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "typed_text_test";
        static char* argv[] = {name, nullptr};
        win::Initialize(argc, argv);
        RegisterChatResources();
    }
    void SetUp() override {
        dialog_ = win::LoadDialog(
            win::Desktop, MainWindowId, [](win::Hwnd, const win::Message&) { return std::intptr_t{1}; },
            nullptr);
        ASSERT_NE(dialog_, win::NoWindow);
        MainDialog = dialog_;
        Settings.Nickname.Set("Bob");
    }
    void TearDown() override {
        // As when the program ends: the sending threads are joined while the
        // GUI thread serves their window calls; the notices they left go last.
        std::atomic<bool> stopped{false};
        std::thread stopper([&] {
            StopSenders();
            stopped = true;
        });
        win::WaitServingWorkers([&] { return stopped.load(); });
        stopper.join();
        MainDialog = win::NoWindow;
        win::DestroyWindow(dialog_);
    }
    static void TearDownTestSuite() { StopNoticePlayer(); }
    win::Hwnd dialog_ = win::NoWindow;
};

// Answers the first message box that opens and returns its title and text.
std::pair<std::string, std::string> AnswerFirstBox() {
    for (int i = 0; i < 500; ++i) {
        for (const win::Hwnd w : win::TopLevelWindows()) {
            if (win::KindOf(w) != win::WindowKind::MessageBox) continue;
            std::pair<std::string, std::string> seen{win::WindowText(w), win::BoxText(w)};
            win::AnswerBox(w, win::BoxResultOk);
            return seen;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
}

TEST_F(TypedTextTest, MoreThan4000CharactersAreRefusedWithTheBoxAndStayInTheTypingArea) {
    // The typing area itself holds 4000; a longer text can only come in some
    // other way, and the sender still refuses it.
    win::MleSetTextLimit(dialog_, LocalEntry, 5000);
    const std::string text(MaxLineLength + 1, 'x');
    win::MleInsert(dialog_, LocalEntry, 0, text);
    std::pair<std::string, std::string> box;
    std::thread answerer([&] { box = AnswerFirstBox(); });
    SendTypedText();
    answerer.join();
    EXPECT_EQ(box.first, "Attention!");
    EXPECT_EQ(box.second, "Message size exceeds maximum allowed size (4k bytes).");
    EXPECT_EQ(win::MleTextLength(dialog_, LocalEntry), MaxLineLength + 1);
    EXPECT_EQ(win::MleTextLength(dialog_, RemoteArea), 0);
}

TEST_F(TypedTextTest, ALineIsEchoedWithItsNicknameAndTheTypingAreaEmptied) {
    win::MleInsert(dialog_, LocalEntry, 0, "hi");
    SendTypedText();
    EXPECT_EQ(win::MleExport(dialog_, RemoteArea, 0, 100), "<Bob> hi");
    EXPECT_EQ(win::MleTextLength(dialog_, LocalEntry), 0);
    win::MleInsert(dialog_, LocalEntry, 0, "again");
    SendTypedText();
    EXPECT_EQ(win::MleExport(dialog_, RemoteArea, 0, 100), "<Bob> hi\n<Bob> again");
}

TEST_F(TypedTextTest, AnEmptyTypingAreaSendsAndShowsNothing) {
    SendTypedText();
    EXPECT_EQ(win::MleTextLength(dialog_, RemoteArea), 0);
}

}  // namespace
