// SPDX-License-Identifier: MIT
#include "mailcheck/check/notify_user.h"

#include "mailcheck/check/check_run.h"
#include "mailcheck/state/checker_flags.h"

namespace mailcheck {

void NotifyUser(const CheckerSettings& s, const std::string& status, std::stop_token stop,
                const NotifyEffects& fx) {
    switch (s.NotifyMethod) {
        case NotifyBeep:
            // All three conditions are needed: HailFound alone does not mean that the tune was the
            // chosen action. With StartChatProgram the mail tune still plays.
            if (s.HailDetection != 0 && HailFound != 0 && s.HailAction == BeepOnHail)
                return;  // the hail tune played
            fx.playTune(MailTune);
            return;
        case NotifyFlash:
            // Six rounds of two 250 ms halves take 3 seconds. The stop is tested in each half, so
            // it does not have to wait for the round to end.
            for (int i = 0; i < FlashCount; ++i) {
                fx.flashColor(FlashColor);
                if (!PauseFor(*fx.clock, stop, FlashHalfMs)) return;
                fx.setStatusColor(CheckingColor);
                if (!PauseFor(*fx.clock, stop, FlashHalfMs)) return;
            }
            return;
        case PopupDialog:
            if (fx.popupSuspended()) return;
            // Zero for as long as runPopup blocks, and set back once it returns, whether the popup
            // was closed or a stop came.
            FloatAllowed = 0;
            fx.runPopup(status, stop);
            FloatAllowed = 1;
            return;
        case PlayWaveFile:
            // AudioAvailable is set by LoadMultimedia, so without that call no file is played.
            if (AudioAvailable != 0 && !s.WaveFile.empty()) fx.playWave(s.WaveFile);
            return;
        default:
            return;
    }
}

}  // namespace mailcheck
