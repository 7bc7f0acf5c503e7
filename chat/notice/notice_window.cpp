// SPDX-License-Identifier: MIT
// Notices in the real title bar of a frame, with real tones.

#include <chrono>

#include "chat/notice/notice.h"
#include "chat/notice/notice_player.h"
#include "chat/window/main_window_handles.h"
#include "platform/sound/tone.h"
#include "platform/window/window.h"

namespace chat {

// Plays notices in a frame's title bar with real tones, and queues notices and tones on the shared
// player. A queued flash runs this blocking FlashNotice on the player's thread, and its pauses go
// through the player's Sleep so that stopping cuts them short.
void FlashNotice(NoticeRequest request) {
    const win::Hwnd frame = request.frame;
    NoticeActions actions;
    actions.setTitle = [frame](const std::string& text) { win::SetWindowText(frame, text); };
    actions.beep = [](int frequencyHz, int ms) { sound::Beep(frequencyHz, ms); };
    actions.sleep = [](int ms) { Notices().Sleep(std::chrono::milliseconds(ms)); };
    FlashNotice(request.code, actions);
}

void StartFlashNotice(NoticeRequest request) {
    Notices().Play([request] { FlashNotice(request); });
}

// The main frame is looked up when the notice is queued, not when it plays.
void StartFlashNotice(NoticeCode code) { StartFlashNotice(NoticeRequest{MainFrame.load(), code}); }

void PlayHailTones() {
    Notices().Play([] {
        for (const int hz : {900, 1200, 1500, 900, 1200, 1500}) sound::Beep(hz, 50);
    });
}

void PlayTone(int frequencyHz, int ms) {
    Notices().Play([frequencyHz, ms] { sound::Beep(frequencyHz, ms); });
}

void StopNoticePlayer() {
    // A playing notice may be waiting for this thread to serve its title change, so a bare join
    // could deadlock.
    Notices().Stop([](const std::function<bool()>& finished) { win::WaitServingWorkers(finished); });
}

}  // namespace chat
