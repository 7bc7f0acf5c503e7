// SPDX-License-Identifier: MIT
#include "chat/session/session_window.h"

#include <chrono>

#include "chat/notice/notice_player.h"
#include "chat/session/receiver.h"
#include "chat/session/transfer_hooks.h"
#include "chat/state/settings.h"
#include "chat/window/status_window.h"
#include "platform/sound/tone.h"

namespace chat {
namespace {

// Lives as long as the process: a notice still queued on the player releases
// its slot whenever it ends.
NoticeSlots& Slots() {
    // Initialising a local static is thread-safe, so threads that call this first at the same
    // moment share one set of slots.
    static auto* slots = new NoticeSlots;
    return *slots;
}

}  // namespace

NoticeEffects WindowNoticeEffects() {
    NoticeEffects fx;
    fx.setTitle = [](const std::string& text) { SetTitleBar(text); };
    fx.beep = [](int frequencyHz, int ms) { sound::Beep(frequencyHz, ms); };
    fx.sleep = [](int ms) { Notices().Sleep(std::chrono::milliseconds(ms)); };
    fx.restoreTitle = [] { ShowTitle(); };
    return fx;
}

void PlaySessionNotice(SessionNotice notice) {
    if (!Slots().TryTake(notice)) return;
    const bool queued = Notices().Play([notice] {
        // The setting is read when the notice plays, so a change made while it waits still counts.
        // The slot is released only after the title is restored.
        PlaySteps(SessionNoticePattern(notice, Settings.BeepWakeUp != 0), WindowNoticeEffects());
        Slots().Release(notice);
    });
    // A refused notice does not reach the release above; without this one its slot would stay
    // taken and absorb every later request.
    if (!queued) Slots().Release(notice);
}

ControlEffects WindowControlEffects() {
    ControlEffects fx;
    fx.sendControl = [](ControlCode code) { StartSendControl(code); };
    fx.playNotice = [](SessionNotice notice) { PlaySessionNotice(notice); };
    fx.showPartnerInformation = [](const PartnerInformation& info) { ShowPartnerInformation(info); };
    fx.transferMessage = [](wire::ControlDigits digits, const std::string& work) {
        // The hooks are a copy held for the whole call, so replacing them meanwhile cannot destroy
        // the function being run.
        if (const auto hooks = CurrentTransferHooks(); hooks.controlMessage)
            hooks.controlMessage(digits, work);
    };
    return fx;
}

}  // namespace chat
