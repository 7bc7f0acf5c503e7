// SPDX-License-Identifier: MIT
// Notices in the real title bar of a frame, with real tones.

#include <chrono>
#include <thread>

#include "chat/notice/notice.h"
#include "chat/window/main_window_handles.h"
#include "platform/sound/tone.h"
#include "platform/window/window.h"

namespace chat {

void FlashNotice(NoticeRequest request) {
    const win::Hwnd frame = request.frame;
    NoticeActions actions;
    actions.setTitle = [frame](const std::string& text) { win::SetWindowText(frame, text); };
    actions.beep = [](int frequencyHz, int ms) { sound::Beep(frequencyHz, ms); };
    actions.sleep = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    FlashNotice(request.code, actions);
}

void StartFlashNotice(NoticeRequest request) {
    std::thread([request] { FlashNotice(request); }).detach();
}

void StartFlashNotice(NoticeCode code) { StartFlashNotice(NoticeRequest{MainFrame.load(), code}); }

}  // namespace chat
