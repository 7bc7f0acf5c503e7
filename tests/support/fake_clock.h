// SPDX-License-Identifier: MIT
#pragma once
// A clock that only counts: every pause returns at once and moves the time on
// by its length, so a test sees how long a run would have waited without
// waiting. A test may act at a pause (ask for a stop, change a setting).

#include <functional>
#include <mutex>
#include <stop_token>
#include <vector>

#include "shared/clock.h"

namespace testsupport {

class FakeClock final : public Clock {
public:
    Duration Now() override {
        std::lock_guard lock(mutex_);
        return now_;
    }
    bool Pause(Duration duration, std::stop_token stop) override {
        if (stop.stop_requested()) return false;
        std::function<void(Duration)> action;
        {
            std::lock_guard lock(mutex_);
            now_ += duration;
            pauses_.push_back(duration);
            action = onPause;
        }
        if (action) action(duration);
        return !stop.stop_requested();
    }
    // Moves the time on without a pause (a read that waited its time-out).
    void Advance(Duration duration) {
        std::lock_guard lock(mutex_);
        now_ += duration;
    }
    std::vector<Duration> Pauses() {
        std::lock_guard lock(mutex_);
        return pauses_;
    }
    // Runs at every pause, after the time moved on (set before the run starts).
    std::function<void(Duration)> onPause;

private:
    std::mutex mutex_;
    Duration now_{0};
    std::vector<Duration> pauses_;
};

}  // namespace testsupport
