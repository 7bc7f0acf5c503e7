// SPDX-License-Identifier: MIT
// The text areas' colours: the defaults follow the desktop's palette and are
// never stored as if chosen; a colour the user chose is stored and shown.

#include "chat/window/text_area_colors.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>

#include "chat/resources/resources.h"
#include "chat/state/settings.h"
#include "tests/platform/window/window_test_support.h"
#include "tests/support/program_state_reset.h"

namespace chat {
namespace {

// Runs the text area colour functions on a real main dialog under a light and a dark application
// palette, and compares what the controls show with what Settings holds. A test opens the dialog,
// lets ShowTextAreaColors put colours on its controls, and has RememberTextAreaColors carry them
// back into Settings, where -1 means no choice was stored. Settings and the palette outlive a
// dialog, so both are put back around each test.
class TextAreaColorsTest : public wintest::WindowTest {
protected:
    void SetUp() override {
        testing::ResetProgramState();
        RegisterChatResources();
        light = QApplication::palette();
    }
    void TearDown() override {
        // The palette belongs to the whole application, so a dark one left here would reach later
        // tests.
        QApplication::setPalette(light);
        testing::ResetProgramState();
        wintest::WindowTest::TearDown();
    }
    win::Hwnd OpenMainDialog() {
        // Answers 1 to every message and does nothing else, so the colours seen come from the
        // calls the test makes.
        const win::DialogProc proc = [](win::Hwnd, const win::Message&) -> std::intptr_t { return 1; };
        return win::LoadDialog(win::Desktop, MainWindowId, proc, nullptr);
    }
    void UseDarkDesktop() {
        QPalette dark = light;
        dark.setColor(QPalette::Window, QColor(0x31, 0x36, 0x3B));
        dark.setColor(QPalette::WindowText, QColor(0xEF, 0xF0, 0xF1));
        QApplication::setPalette(dark);
    }
    // Empty when the control has no background colour of its own, as the local entry has on a dark
    // desktop.
    static std::optional<std::uint32_t> Back(win::Hwnd dialog, int id) {
        return win::PresColor(win::Control(dialog, id), win::PresParam::Background);
    }
    QPalette light;
};

TEST_F(TextAreaColorsTest, DefaultsFollowTheDesktop) {
    EXPECT_EQ(DefaultTextAreaBackgrounds(false), (TextAreaBackgrounds{0xFFFFFF, 0x00FFFF}));
    EXPECT_EQ(DefaultTextAreaBackgrounds(true),
              (TextAreaBackgrounds{std::nullopt, DarkConversationBackground}));
}

TEST_F(TextAreaColorsTest, AFreshProfileShowsTheDefaultsAndKeepsNoneOfThem) {
    // Light has to come first: UseDarkDesktop is not undone until TearDown. Settings also carry
    // over, so a default stored in the light pass would spoil the dark one.
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark desktop" : "light desktop");
        if (dark) UseDarkDesktop();
        const win::Hwnd dialog = OpenMainDialog();
        ShowTextAreaColors(dialog);
        const TextAreaBackgrounds defaults = DefaultTextAreaBackgrounds(dark);
        EXPECT_EQ(Back(dialog, LocalEntry), defaults.local);
        EXPECT_EQ(Back(dialog, RemoteArea), defaults.remote);
        RememberTextAreaColors(dialog, LocalEntry);
        RememberTextAreaColors(dialog, RemoteArea);
        EXPECT_EQ(Settings.LocalBackColor, -1);
        EXPECT_EQ(Settings.RemoteBackColor, -1);
        EXPECT_EQ(Settings.LocalForeColor, -1);
        win::DestroyWindow(dialog);
    }
}

TEST_F(TextAreaColorsTest, ColoursTheUserChoseAreStoredAndShownOnAnyDesktop) {
    const win::Hwnd dialog = OpenMainDialog();
    ShowTextAreaColors(dialog);
    win::SetColorRgb(win::Control(dialog, RemoteArea), win::PresParam::Background, 0x102030);
    win::SetColorRgb(win::Control(dialog, RemoteArea), win::PresParam::Foreground, 0xE0E0E0);
    // Set explicitly, yet equal to the light default, so remembering it leaves -1.
    win::SetColorRgb(win::Control(dialog, LocalEntry), win::PresParam::Background,
                     0xFFFFFF);  // = the default
    RememberTextAreaColors(dialog, RemoteArea);
    RememberTextAreaColors(dialog, LocalEntry);
    EXPECT_EQ(Settings.RemoteBackColor, 0x102030);
    EXPECT_EQ(Settings.RemoteForeColor, 0xE0E0E0);
    EXPECT_EQ(Settings.LocalBackColor, -1);  // white is what a fresh profile shows anyway
    win::DestroyWindow(dialog);

    UseDarkDesktop();
    // A new dialog has only Settings to take the colours from: 0x102030 returns, while the local
    // entry's -1 now yields the dark default, not white.
    const win::Hwnd again = OpenMainDialog();
    ShowTextAreaColors(again);
    EXPECT_EQ(Back(again, RemoteArea), 0x102030u);
    EXPECT_EQ(win::PresColor(win::Control(again, RemoteArea), win::PresParam::Foreground), 0xE0E0E0u);
    EXPECT_EQ(Back(again, LocalEntry), std::nullopt);  // follows the dark desktop
    RememberTextAreaColors(again, RemoteArea);
    EXPECT_EQ(Settings.RemoteBackColor, 0x102030);
    win::DestroyWindow(again);
}

}  // namespace
}  // namespace chat
