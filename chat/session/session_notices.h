// SPDX-License-Identifier: MIT
#pragma once
// The title-bar notices of the chat session: what each shows, beeps and waits
// (plain data, like the other notices), and a player that lets a notice that
// is already playing absorb repeats of itself, so a partner who sends the
// same control message a thousand times gets one notice, not a thousand.

#include <array>
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "chat/notice/notice.h"

namespace chat {

enum class SessionNotice {
    EchoArrived,     // "Still connected!"
    WakeUpReceived,  // the partner got our wake-up call
    WakeUpCall,      // the partner wakes us up
    SendFailed,      // a typed line could not be sent
    ConnectFailed,   // "Could NOT connect!" three times
};
constexpr std::size_t SessionNoticeCount = 5;

// The steps of a notice; the player then puts the normal title back.
std::vector<NoticeStep> SessionNoticePattern(SessionNotice notice, bool beepWakeUp);

// What playing a notice does to the outside world.
struct NoticeEffects {
    std::function<void(const std::string& text)> setTitle;
    std::function<void(int frequencyHz, int ms)> beep;
    std::function<void(int ms)> sleep;
    std::function<void()> restoreTitle;  // the normal title once the pattern is over
};

// Plays the steps on the calling thread, then restores the title.
void PlaySteps(const std::vector<NoticeStep>& steps, const NoticeEffects& fx);

// At most one copy of each session notice plays at a time.
class NoticeSlots {
public:
    // Takes the notice's slot; false when it is playing already (the request
    // is absorbed). A caller that got true calls Release when done.
    bool TryTake(SessionNotice notice);
    void Release(SessionNotice notice);

private:
    std::array<std::atomic<bool>, SessionNoticeCount> playing_{};
};

}  // namespace chat
