// SPDX-License-Identifier: MIT
// The notice in a real frame's title bar, with the tones going to a recording sink.
#include <gtest/gtest.h>

#include <algorithm>

#include "chat/notice/notice.h"
#include "chat/state/connection_state.h"
#include "chat/state/settings.h"
#include "platform/sound/tone.h"
#include "platform/window/automation.h"
#include "platform/window/window.h"
#include "tests/platform/window/window_test_support.h"
#include "tests/support/program_state_reset.h"
#include "tests/support/recording_tone_sink.h"

namespace chat {
namespace {

// Follows a notice from StartFlashNotice to the title history of a frame, which must end with the
// normal title. The fixture registers the dialog that the frame is created from and swaps the
// program-wide tone sink for one that reports into a recording the test can read, then puts the
// default sink back.
constexpr int NoticeFrameId = 4710;

class NoticeWindowTest : public wintest::WindowTest {
protected:
    void SetUp() override {
        win::RegisterDialog({NoticeFrameId, "Notice", 120, 40, "8.Helv", {}});
        sound::SetSink(std::make_unique<RecordingToneSink>(tones));
        testing::ResetProgramState();
    }
    void TearDown() override {
        sound::SetSink(sound::MakeDefaultSink());
        testing::ResetProgramState();
        wintest::WindowTest::TearDown();
    }
    std::shared_ptr<ToneRecording> tones = std::make_shared<ToneRecording>();
};

TEST_F(NoticeWindowTest, FlashesInTheTitleBarAndRestoresTheTitle) {
    const win::DialogProc proc = [](win::Hwnd, const win::Message&) -> std::intptr_t { return 1; };
    // The starting title differs from the normal one, so a history ending in "Vantrel" can't be
    // the frame's initial state.
    const win::Hwnd frame =
        win::CreateFrame(win::Desktop, NoticeFrameId, proc, "Before", win::FrameTitleBar, nullptr);
    ASSERT_NE(frame, win::NoWindow);
    const std::string text = "Hailed party is NOT currently monitoring!";
    Settings.BeepSendHail = 0;  // this notice beeps whatever the settings

    StartFlashNotice(NoticeRequest{frame, NoticeCode::NotMonitoring});
    ASSERT_TRUE(wintest::ProcessUntil([&] {
        const auto history = win::TitleHistory(frame);
        return !history.empty() && history.back() == "Vantrel";
    }));
    const auto history = win::TitleHistory(frame);
    const auto shown = std::find(history.begin(), history.end(), text);
    ASSERT_NE(shown, history.end());
    // Looking onward from the notice text, the first normal title must also be the last entry:
    // text, "Vantrel" passes, while text, "Vantrel", "Vantrel" would fail.
    EXPECT_EQ(std::find(shown, history.end(), "Vantrel"), history.end() - 1);
    EXPECT_EQ(tones->Played(), (std::vector<RecordedTone>{{500, 300}}));
}

}  // namespace
}  // namespace chat
