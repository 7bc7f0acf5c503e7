// SPDX-License-Identifier: MIT
#include "chat/notice/notice_player.h"

namespace chat {

// Runs queued jobs one at a time, in order, on a thread that the first accepted job starts. One
// mutex guards the queue and both flags, and one condition variable wakes the idle loop as well as
// a pausing job.
bool NoticePlayer::Play(Job job) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_ || waiting_.size() >= MaxWaiting) return false;
        waiting_.push_back(std::move(job));
        if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    }
    changed_.notify_all();
    return true;
}

bool NoticePlayer::Sleep(std::chrono::milliseconds duration) {
    std::unique_lock lock(mutex_);
    // The predicate ignores spurious wake-ups and the notifications of Play, so only stopping ends
    // the pause early.
    return !changed_.wait_for(lock, duration, [this] { return stopping_; });
}

void NoticePlayer::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
        if (stopping_) break;
        Job job = std::move(waiting_.front());
        waiting_.pop_front();
        // The job runs unlocked because it may call Sleep, which locks the same mutex.
        lock.unlock();
        job();
        lock.lock();
    }
    finished_ = true;
}

void NoticePlayer::Stop(const Wait& wait) {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        waiting_.clear();
    }
    changed_.notify_all();
    // Nothing to join when no job was ever queued or an earlier Stop already joined.
    if (!thread_.joinable()) return;
    if (wait) {
        wait([this] {
            std::lock_guard lock(mutex_);
            return finished_;
        });
    }
    thread_.join();
}

NoticePlayer& Notices() {
    static NoticePlayer player;
    return player;
}

}  // namespace chat
