// SPDX-License-Identifier: MIT
#include "chat/session/session_notices.h"

namespace chat {
namespace {

// Builds each session notice as a list of title, tone and pause steps and plays such a list
// through callbacks, so the timing is plain data that can be played without a window or sound
// device. A step fills only the fields its kind uses and leaves the others empty or zero. The
// slots hold one flag per notice: a caller takes the flag before playing and releases it
// afterwards, and a repeat in between is refused.
NoticeStep Title(std::string text) { return {NoticeStep::Kind::Title, std::move(text), 0, 0}; }
NoticeStep Beep(int frequencyHz, int ms) { return {NoticeStep::Kind::Beep, {}, frequencyHz, ms}; }
NoticeStep Sleep(int ms) { return {NoticeStep::Kind::Sleep, {}, 0, ms}; }

// The enumerator's value is its position in playing_, so the values must run from 0 without gaps
// and stay below SessionNoticeCount.
std::size_t Index(SessionNotice notice) { return static_cast<std::size_t>(notice); }

}  // namespace

std::vector<NoticeStep> SessionNoticePattern(SessionNotice notice, bool beepWakeUp) {
    std::vector<NoticeStep> steps;
    switch (notice) {
        case SessionNotice::EchoArrived:
            steps = {Title("Still connected!"), Beep(1200, 50), Sleep(1500)};
            break;
        case SessionNotice::WakeUpReceived:
            steps = {Title(""), Sleep(400), Title("Wake up was received!")};
            if (beepWakeUp) steps.push_back(Beep(1500, 50));
            steps.push_back(Sleep(400));
            steps.push_back(Sleep(1500));
            break;
        case SessionNotice::WakeUpCall:
            for (int i = 0; i < 3; ++i) {
                steps.push_back(Title("Wake up and pay attention!"));
                if (beepWakeUp) {
                    for (const int hz : {1500, 500, 100, 500, 1500}) steps.push_back(Beep(hz, 50));
                    steps.push_back(Sleep(400));
                } else {
                    // Matches the branch with tones: five tones of 50 ms plus 400 ms also make 650
                    // ms.
                    steps.push_back(Sleep(650));
                }
                steps.push_back(Title(""));
                steps.push_back(Sleep(400));
            }
            break;
        case SessionNotice::SendFailed:
            steps = {Beep(1200, 50), Title("Message NOT sent.  Connection may be broken!"), Sleep(2000)};
            break;
        case SessionNotice::ConnectFailed:
            for (int i = 0; i < 3; ++i) {
                steps.push_back(Title(""));
                steps.push_back(Sleep(200));
                steps.push_back(Title("Could NOT connect!"));
                steps.push_back(Sleep(700));
            }
            break;
    }
    return steps;
}

void PlaySteps(const std::vector<NoticeStep>& steps, const NoticeEffects& fx) {
    for (const NoticeStep& step : steps) {
        switch (step.kind) {
            case NoticeStep::Kind::Title:
                // An unset effect is skipped, because calling an empty std::function throws.
                if (fx.setTitle) fx.setTitle(step.text);
                break;
            case NoticeStep::Kind::Beep:
                if (fx.beep) fx.beep(step.frequencyHz, step.ms);
                break;
            case NoticeStep::Kind::Sleep:
                if (fx.sleep) fx.sleep(step.ms);
                break;
        }
    }
    if (fx.restoreTitle) fx.restoreTitle();
}

// The exchange sets the flag and returns its old value in one atomic step, so of two threads
// asking at once only one gets true.
bool NoticeSlots::TryTake(SessionNotice notice) { return !playing_[Index(notice)].exchange(true); }

void NoticeSlots::Release(SessionNotice notice) { playing_[Index(notice)] = false; }

}  // namespace chat
