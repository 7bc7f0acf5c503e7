// SPDX-License-Identifier: MIT
#pragma once
// NotifyUser: one notification by the configured method, after a check. The
// method's effects (tones, the status field's colour, the popup, the sound
// file) and its pauses go through NotifyEffects, so the window adapter gives
// the real ones and tests a recorder and a clock that only counts.
//
// - None: nothing.
// - Beep: the mail tune, unless the check found a hail and the hail tune
//   played already (hail detection on, hail action "beep").
// - Flash: the status field white and cyan again, six times, 250 ms each.
// - Popup dialog: the popup, modal, unless popups are suspended; the window
//   may not float above it meanwhile.
// - Play .WAV file: the sound file, when the multimedia library is there and
//   a file is set.

#include <functional>
#include <stop_token>
#include <string>
#include <vector>

#include "mailcheck/state/check_texts.h"
#include "mailcheck/state/checker_settings.h"
#include "shared/clock.h"

namespace mailcheck {

inline constexpr int FlashCount = 6;
inline constexpr int FlashHalfMs = 250;

struct NotifyEffects {
    Clock* clock = &TheSystemClock();
    std::function<void(const std::vector<Note>&)> playTune;
    // The status field's background for a flash (the kept colour stays).
    std::function<void(int colorIndex)> flashColor;
    // The status field's colour, kept as its colour.
    std::function<void(int colorIndex)> setStatusColor;
    std::function<bool()> popupSuspended;
    // The popup with the status text; returns when it is closed (or the stop comes).
    std::function<void(const std::string& status, std::stop_token)> runPopup;
    std::function<void(const std::string& file)> playWave;
};

void NotifyUser(const CheckerSettings& s, const std::string& status, std::stop_token stop,
                const NotifyEffects& fx);

}  // namespace mailcheck
