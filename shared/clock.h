// SPDX-License-Identifier: MIT
#pragma once
// The clock a worker waits on. Every pause of the mail exchanges (the pause
// before a failure shows, the retry of a deletion, the wait between two
// checks) goes through one, so tests pass a clock that only counts the time
// and a failure table runs in milliseconds.
//
//     if (!clock.Pause(std::chrono::milliseconds(2000), stop)) return;  // stopped

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>

class Clock {
public:
    using Duration = std::chrono::milliseconds;

    virtual ~Clock() = default;
    // Time since an arbitrary start; only differences mean anything.
    virtual Duration Now() = 0;
    // Waits `duration`; false at once (or as soon as it comes) when a stop
    // is requested on `stop`.
    virtual bool Pause(Duration duration, std::stop_token stop) = 0;
};

// The real clock: the steady clock, and a wait that a stop request ends.
class SystemClock final : public Clock {
public:
    Duration Now() override {
        return std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now().time_since_epoch());
    }
    bool Pause(Duration duration, std::stop_token stop) override {
        if (stop.stop_requested()) return false;
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        return !wake.wait_for(lock, stop, duration, [] { return false; });
    }
};

// One real clock for the program.
inline Clock& TheSystemClock() {
    static SystemClock clock;
    return clock;
}
