// SPDX-License-Identifier: MIT
#pragma once
// The one player of the program's notices: tones and title-bar flashes play
// one after another on a thread the player owns, so no notice needs a thread
// of its own and the program joins the player before it ends.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace chat {

class NoticePlayer {
public:
    using Job = std::function<void()>;
    // How an owner on the GUI thread waits for the thread to finish: it must
    // keep serving the window calls the playing notice waits for.
    using Wait = std::function<void(const std::function<bool()>& finished)>;

    // At most this many notices wait; more are dropped (a partner flooding
    // wake-ups must not queue minutes of beeps).
    static constexpr std::size_t MaxWaiting = 32;

    NoticePlayer() = default;
    NoticePlayer(const NoticePlayer&) = delete;
    NoticePlayer& operator=(const NoticePlayer&) = delete;
    ~NoticePlayer() { Stop(); }

    // Queues a notice; the thread starts with the first one. False when the
    // player has stopped or the queue is full: the notice is not played.
    bool Play(Job job);
    // The pause inside a notice: true after the full time, false at once
    // when the player stops (the notice should then end).
    bool Sleep(std::chrono::milliseconds duration);
    // Drops the waiting notices, cuts the playing one's pauses short and
    // joins the thread. Later notices are refused.
    void Stop(const Wait& wait = {});

private:
    void Run();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> waiting_;
    bool stopping_ = false;
    bool finished_ = false;
    std::thread thread_;
};

// The program's player.
NoticePlayer& Notices();

}  // namespace chat
