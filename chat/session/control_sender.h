// SPDX-License-Identifier: MIT
#pragma once
// The one thread that puts control messages on the chat connection. Each
// message leaves when its delay is over (most wait 550 ms, echo request and
// reply none), so a later message with no delay may overtake an earlier one;
// messages due at the same moment leave in the order they were asked for.
//
// Every message belongs to the connection it was queued for: when that
// connection ends, what it still holds is dropped, and a message is never
// sent on a later connection.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "chat/session/sender.h"

namespace chat {

// How long a control message waits before it leaves.
std::chrono::milliseconds ControlDelay(ControlCode code);

// One queued message and the connection it was queued for.
struct QueuedControl {
    ControlCode code{};
    std::uint64_t connection = 0;
};

class ControlSender {
public:
    using Clock = std::chrono::steady_clock;
    using DelayOf = std::function<std::chrono::milliseconds(ControlCode code)>;
    // Runs on the sending thread once a message is due: sends it on its
    // connection and reports the outcome.
    using SendNow = std::function<void(const QueuedControl& message)>;
    // Runs on the thread that called DropConnection for each message it dropped.
    using Dropped = std::function<void(const QueuedControl& message)>;

    ControlSender(SendNow sendNow, Dropped dropped = {}, DelayOf delayOf = ControlDelay);
    ControlSender(const ControlSender&) = delete;
    ControlSender& operator=(const ControlSender&) = delete;
    // Drops what has not left yet (without reporting it) and joins the thread.
    ~ControlSender();

    void Push(ControlCode code, std::uint64_t connection);
    // The connection has ended: the messages still queued for it are dropped.
    void DropConnection(std::uint64_t connection);

private:
    void Run(std::stop_token stop);

    SendNow sendNow_;
    Dropped dropped_;
    DelayOf delayOf_;
    std::mutex mutex_;
    std::condition_variable_any ready_;
    std::multimap<Clock::time_point, QueuedControl> due_;  // equal times keep their order
    std::jthread thread_;                                  // declared last
};

}  // namespace chat
