// SPDX-License-Identifier: MIT
#include "chat/session/control_sender.h"

namespace chat {

using namespace std::chrono_literals;

std::chrono::milliseconds ControlDelay(ControlCode code) {
    return code == ControlCode::EchoRequest || code == ControlCode::EchoReply ? 0ms : 550ms;
}

ControlSender::ControlSender(SendNow sendNow, DelayOf delayOf)
    : sendNow_(std::move(sendNow)),
      delayOf_(std::move(delayOf)),
      thread_([this](std::stop_token stop) { Run(stop); }) {}

ControlSender::~ControlSender() {
    thread_.request_stop();
    if (thread_.joinable()) thread_.join();
}

void ControlSender::Push(ControlCode code) {
    const Clock::time_point due = Clock::now() + delayOf_(code);
    {
        std::lock_guard lock(mutex_);
        due_.emplace(due, code);
    }
    ready_.notify_one();
}

void ControlSender::Run(std::stop_token stop) {
    while (!stop.stop_requested()) {
        ControlCode code{};
        {
            std::unique_lock lock(mutex_);
            if (!ready_.wait(lock, stop, [this] { return !due_.empty(); })) return;
            const Clock::time_point first = due_.begin()->first;
            if (Clock::now() < first) {
                // A message pushed meanwhile may be due earlier: look again.
                ready_.wait_until(lock, stop, first, [this, first] { return due_.begin()->first < first; });
                continue;
            }
            code = due_.begin()->second;
            due_.erase(due_.begin());
        }
        sendNow_(code);
    }
}

SendControlOutcome SendControlOutcomeFor(ControlCode code, bool sent) {
    SendControlOutcome outcome;
    if (!sent) {
        outcome.clearAwaitingDecision = code == ControlCode::Offer || code == ControlCode::OfferAccepted;
        outcome.warnRequestFailed = code == ControlCode::Offer;
    } else {
        outcome.awaitDecision = code == ControlCode::Offer;
    }
    return outcome;
}

}  // namespace chat
