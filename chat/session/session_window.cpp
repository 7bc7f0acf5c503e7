// SPDX-License-Identifier: MIT
#include "chat/session/session_window.h"

#include <chrono>
#include <thread>

#include "chat/session/receiver.h"
#include "chat/session/transfer_hooks.h"
#include "chat/state/settings.h"
#include "chat/window/status_window.h"
#include "platform/sound/tone.h"

namespace chat {
namespace {

// Never destroyed: a notice thread may still release its slot while the
// process ends.
NoticeSlots& Slots() {
    static auto* slots = new NoticeSlots;
    return *slots;
}

}  // namespace

NoticeEffects WindowNoticeEffects() {
    NoticeEffects fx;
    fx.setTitle = [](const std::string& text) { SetTitleBar(text); };
    fx.beep = [](int frequencyHz, int ms) { sound::Beep(frequencyHz, ms); };
    fx.sleep = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    fx.restoreTitle = [] { ShowTitle(); };
    return fx;
}

void PlaySessionNotice(SessionNotice notice) {
    if (!Slots().TryTake(notice)) return;
    // A notice thread stays detached, and that is safe: it holds no socket,
    // touches only the window layer (whose calls return at once when the
    // window is gone) and the tone state (which lives as long as the process),
    // ends within a few seconds, and at most one per kind of notice exists.
    std::thread([notice] {
        PlaySteps(SessionNoticePattern(notice, Settings.BeepWakeUp != 0), WindowNoticeEffects());
        Slots().Release(notice);
    }).detach();
}

ControlEffects WindowControlEffects() {
    ControlEffects fx;
    fx.sendControl = [](ControlCode code) { StartSendControl(code); };
    fx.playNotice = [](SessionNotice notice) { PlaySessionNotice(notice); };
    fx.showPartnerInformation = [](const PartnerInformation& info) { ShowPartnerInformation(info); };
    fx.transferMessage = [](wire::ControlDigits digits, const std::string& work) {
        if (const auto hooks = CurrentTransferHooks(); hooks.controlMessage)
            hooks.controlMessage(digits, work);
    };
    return fx;
}

}  // namespace chat
