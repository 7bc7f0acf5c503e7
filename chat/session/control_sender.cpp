// SPDX-License-Identifier: MIT
#include "chat/session/control_sender.h"

#include <vector>

namespace chat {

using namespace std::chrono_literals;

// Holds control messages in a map sorted by the time they are due and sends each from one thread.
// Push and DropConnection change the map under the mutex and wake Run, which sleeps until the
// earliest entry is due and then looks again. The callbacks run with the mutex released, so they
// may queue further messages.
std::chrono::milliseconds ControlDelay(ControlCode code) {
    return code == ControlCode::EchoRequest || code == ControlCode::EchoReply ? 0ms : 550ms;
}

ControlSender::ControlSender(SendNow sendNow, Dropped dropped, DelayOf delayOf)
    : sendNow_(std::move(sendNow)),
      dropped_(std::move(dropped)),
      delayOf_(std::move(delayOf)),
      thread_([this](std::stop_token stop) { Run(stop); }) {}

ControlSender::~ControlSender() {
    thread_.request_stop();
    if (thread_.joinable()) thread_.join();
}

void ControlSender::Push(ControlCode code, std::uint64_t connection) {
    // The delay counts from the call: an InfoReply pushed at 0 ms is due at 550, so an EchoRequest
    // pushed at 100 ms leaves first.
    const Clock::time_point due = Clock::now() + delayOf_(code);
    {
        std::lock_guard lock(mutex_);
        due_.emplace(due, QueuedControl{code, connection});
    }
    ready_.notify_one();
}

void ControlSender::DropConnection(std::uint64_t connection) {
    std::vector<QueuedControl> dropped;
    {
        std::lock_guard lock(mutex_);
        for (auto it = due_.begin(); it != due_.end();) {
            if (it->second.connection == connection) {
                dropped.push_back(it->second);
                it = due_.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Run may be sleeping until the due time of an entry just erased, so it has to look again.
    ready_.notify_one();
    if (dropped_)
        for (const QueuedControl& message : dropped) dropped_(message);
}

void ControlSender::Run(std::stop_token stop) {
    while (!stop.stop_requested()) {
        QueuedControl message;
        {
            std::unique_lock lock(mutex_);
            if (!ready_.wait(lock, stop, [this] { return !due_.empty(); })) return;
            const Clock::time_point first = due_.begin()->first;
            if (Clock::now() < first) {
                // A message pushed meanwhile may be due earlier, or the first
                // one dropped: look again.
                ready_.wait_until(lock, stop, first,
                                  [this, first] { return due_.empty() || due_.begin()->first != first; });
                continue;
            }
            // Once taken out here, the message is beyond DropConnection's reach: it goes to
            // sendNow_ and is not reported as dropped.
            message = due_.begin()->second;
            due_.erase(due_.begin());
        }
        sendNow_(message);
    }
}

}  // namespace chat
