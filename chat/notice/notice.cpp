// SPDX-License-Identifier: MIT
#include "chat/notice/notice.h"

#include "chat/state/settings.h"
#include "chat/state/status_text.h"

namespace chat {

namespace {

// Turns a notice code into a list of title, beep and pause steps, then plays that list.
// NoticePattern builds it from its arguments alone, touching no window, clock or setting.
// FlashNotice passes in the current settings and texts, hands each step to the caller's matching
// action, and puts the normal title back at the end.
NoticeStep Title(std::string text) { return {NoticeStep::Kind::Title, std::move(text), 0, 0}; }
NoticeStep Beep(int frequencyHz, int ms) { return {NoticeStep::Kind::Beep, {}, frequencyHz, ms}; }
NoticeStep Sleep(int ms) { return {NoticeStep::Kind::Sleep, {}, 0, ms}; }

// Six times: blank, 400, text, 400; with a beep at the start when asked for.
std::vector<NoticeStep> HailOutcome(const std::string& text, bool beep) {
    std::vector<NoticeStep> steps;
    if (beep) steps.push_back(Beep(900, 100));
    // A round is 400 ms blank and 400 ms of text, so six rounds pause for 4800 ms in all, and the
    // text is still showing when the steps run out.
    for (int i = 0; i < 6; ++i) {
        steps.push_back(Title(""));
        steps.push_back(Sleep(400));
        steps.push_back(Title(text));
        steps.push_back(Sleep(400));
    }
    return steps;
}

}  // namespace

std::vector<NoticeStep> NoticePattern(NoticeCode code, const NoticeFlags& flags, std::string_view hailedName,
                                      std::string_view noticeHost) {
    std::vector<NoticeStep> steps;
    switch (code) {
        case NoticeCode::HailRefused:
            return HailOutcome("Server did not accept the data to be sent!", flags.beepSendHail);
        case NoticeCode::HailSent:
            return HailOutcome("Hail successfully sent to : " + std::string(hailedName), flags.beepSendHail);
        case NoticeCode::TransferRejected:
            // With the three rounds of 800 ms below, the pauses add up to 3200 ms.
            steps.push_back(Sleep(800));
            for (int i = 0; i < 3; ++i) {
                steps.push_back(Title(""));
                steps.push_back(Sleep(400));
                steps.push_back(Title("File transfer rejected!"));
                // Inside the loop, so it sounds in each of the three rounds, unlike the single
                // tone of a hail outcome.
                if (flags.beepTransferRejected) steps.push_back(Beep(1500, 50));
                steps.push_back(Sleep(400));
            }
            return steps;
        case NoticeCode::ReceivePortInUse:
            steps.push_back(Title(""));
            steps.push_back(Sleep(400));
            steps.push_back(Title("Receive port already in use!"));
            if (flags.beepWakeUp) steps.push_back(Beep(1500, 50));
            steps.push_back(Sleep(400));
            // Adds to the 400 ms above: the text stands for 2000 ms after the tone.
            steps.push_back(Sleep(1600));
            return steps;
        case NoticeCode::DirectHailSent:
            if (flags.beepSendHail) steps.push_back(Beep(900, 100));
            steps.push_back(Title("Hail successfully sent to : " + std::string(noticeHost)));
            steps.push_back(Sleep(3000));
            return steps;
        case NoticeCode::NotMonitoring:
            steps.push_back(Beep(500, 300));  // whatever the beep settings
            steps.push_back(Title("Hailed party is NOT currently monitoring!"));
            steps.push_back(Sleep(3000));
            return steps;
    }
    // Reached only by a value that is no enumerator, such as 2 cast to NoticeCode; FlashNotice
    // then plays nothing and just restores the title.
    return steps;
}

NoticeFlags CurrentNoticeFlags() {
    NoticeFlags flags;
    flags.beepSendHail = Settings.BeepSendHail != 0;
    flags.beepTransferRejected = Settings.BeepTransferRejected != 0;
    flags.beepWakeUp = Settings.BeepWakeUp != 0;
    return flags;
}

void FlashNotice(NoticeCode code, const NoticeActions& actions) {
    const std::vector<NoticeStep> steps =
        NoticePattern(code, CurrentNoticeFlags(), HailedName.Get(), NoticeHost.Get());
    for (const NoticeStep& step : steps) {
        switch (step.kind) {
            case NoticeStep::Kind::Title:
                // Calling an empty std::function throws, so an action the caller left unset is
                // skipped.
                if (actions.setTitle) actions.setTitle(step.text);
                break;
            case NoticeStep::Kind::Beep:
                if (actions.beep) actions.beep(step.frequencyHz, step.ms);
                break;
            case NoticeStep::Kind::Sleep:
                if (actions.sleep) actions.sleep(step.ms);
                break;
        }
    }
    // Must run before TitleText is read below, or the old text would be shown.
    BuildTitle();
    if (actions.setTitle) actions.setTitle(TitleText.Get());
}

}  // namespace chat
