// SPDX-License-Identifier: MIT
#pragma once
// The one thread that puts control messages on the chat connection. Each
// message leaves when its delay is over (most wait 550 ms, echo request and
// reply none), so a later message with no delay may overtake an earlier one;
// messages due at the same moment leave in the order they were asked for.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "chat/session/sender.h"

namespace chat {

// How long a control message waits before it leaves.
std::chrono::milliseconds ControlDelay(ControlCode code);

// What the sending thread does once a message is due: send it and act on the
// outcome.
using SendNow = std::function<void(ControlCode code)>;

class ControlSender {
public:
    using Clock = std::chrono::steady_clock;
    using DelayOf = std::function<std::chrono::milliseconds(ControlCode code)>;

    ControlSender(SendNow sendNow, DelayOf delayOf = ControlDelay);
    ControlSender(const ControlSender&) = delete;
    ControlSender& operator=(const ControlSender&) = delete;
    // Drops what has not left yet and joins the thread.
    ~ControlSender();

    void Push(ControlCode code);

private:
    void Run(std::stop_token stop);

    SendNow sendNow_;
    DelayOf delayOf_;
    std::mutex mutex_;
    std::condition_variable_any ready_;
    std::multimap<Clock::time_point, ControlCode> due_;  // equal times keep their order
    std::jthread thread_;                                // declared last
};

// The outcome of one control message, as the session acts on it.
struct SendControlOutcome {
    bool clearAwaitingDecision = false;
    bool warnRequestFailed = false;  // "File transfer request failed."
    bool awaitDecision = false;      // the offer went out: wait for the partner's decision
};
SendControlOutcome SendControlOutcomeFor(ControlCode code, bool sent);

}  // namespace chat
