// SPDX-License-Identifier: MIT
#pragma once
// The checker's run-time flags: not saved, each written by one thread at a
// time and polled by the others.

#include <atomic>

namespace mailcheck {

// The popup (or the preview window) is open: checks wait.
inline std::atomic<int> ChecksPaused{0};
// The popup asked for the preview window: the autocheck loop waits.
inline std::atomic<int> PreviewRequested{0};
// The float-to-top timer may raise the checker window.
inline std::atomic<int> FloatAllowed{1};
// The check now running found a hail.
inline std::atomic<int> HailFound{0};
// The autocheck loops end after their current cycle.
inline std::atomic<int> StopAutocheck{0};
// The multimedia library and its entry points were found.
inline std::atomic<int> AudioAvailable{0};

}  // namespace mailcheck
