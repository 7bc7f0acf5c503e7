// SPDX-License-Identifier: MIT
#pragma once
// Short notices flashed in the main window's title bar, with an optional
// beep, when a worker learns an outcome at its end (a hail sent or refused, a
// file rejected, the receive port taken, a direct hail that found nobody).
// Afterwards the title bar gets the normal title back.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "chat/notice/notice_code.h"
#include "shared/shared_text.h"

namespace chat {

// The name of the address-list record of the last mail hail.
inline SharedText HailedName{260};
// The host or address of the last direct hail.
inline SharedText NoticeHost{264};

// One step of a notice's pattern.
struct NoticeStep {
    enum class Kind { Title, Beep, Sleep };
    Kind kind = Kind::Sleep;
    std::string text;  // Title: the title bar text ("" blanks it)
    int frequencyHz = 0;
    int ms = 0;  // Beep: duration; Sleep: pause
    bool operator==(const NoticeStep&) const = default;
};

// The beep settings a pattern depends on.
struct NoticeFlags {
    bool beepSendHail = true;
    bool beepTransferRejected = true;
    bool beepWakeUp = true;
};

// The steps of a notice; empty for a code outside the table.
std::vector<NoticeStep> NoticePattern(NoticeCode code, const NoticeFlags& flags, std::string_view hailedName,
                                      std::string_view noticeHost);
// The flags as the settings hold them now.
NoticeFlags CurrentNoticeFlags();

// What a notice does to the outside world.
struct NoticeActions {
    std::function<void(const std::string& text)> setTitle;
    std::function<void(int frequencyHz, int ms)> beep;
    std::function<void(int ms)> sleep;
};

// Takes the code's pattern with the settings and texts of this moment, plays
// it, then rebuilds the normal title (BuildTitle) and sets it. Runs on the
// calling thread.
void FlashNotice(NoticeCode code, const NoticeActions& actions);

// ---- in the main window (target chat_notice_window) ----

// The window whose title bar shows the notice, and the notice.
struct NoticeRequest {
    std::uint32_t frame = 0;  // a win::Hwnd
    NoticeCode code = NoticeCode::HailRefused;
};

// Plays the notice in the frame's title bar with real tones; blocks the caller.
void FlashNotice(NoticeRequest request);
// The same on the program's notice player, after the notices before it; the
// request is copied, so a later request cannot change a notice already queued.
void StartFlashNotice(NoticeRequest request);
// StartFlashNotice in the main frame.
void StartFlashNotice(NoticeCode code);
// The tones of a received hail, mail or direct, on the notice player.
void PlayHailTones();
// One tone on the notice player.
void PlayTone(int frequencyHz, int ms);
// Ends the notice player: the program calls it on the GUI thread before it
// ends; the window calls of a notice still playing are served meanwhile.
void StopNoticePlayer();

}  // namespace chat
