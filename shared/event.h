// SPDX-License-Identifier: MIT
#pragma once
// An event semaphore: Post wakes every waiter until Reset.

#include <chrono>
#include <condition_variable>
#include <mutex>

// Holds a flag under a mutex: once posted it stays set, so a wait that starts later returns at
// once, until Reset clears it.
class Event {
public:
    void Post() {
        {
            std::lock_guard lock(mutex_);
            posted_ = true;
        }
        cv_.notify_all();
    }
    void Reset() {
        std::lock_guard lock(mutex_);
        posted_ = false;
    }
    void Wait() {
        std::unique_lock lock(mutex_);
        // The flag is tested again after each wake-up, so a spurious one does not end the wait.
        cv_.wait(lock, [this] { return posted_; });
    }
    // Returns false on time-out.
    bool WaitFor(std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, timeout, [this] { return posted_; });
    }
    bool IsPosted() const {
        std::lock_guard lock(mutex_);
        return posted_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    bool posted_ = false;
};
