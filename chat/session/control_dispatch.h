// SPDX-License-Identifier: MIT
#pragma once
// What the session does with each control message from the partner, and the
// one dispatcher per connection that does it in arrival order.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "chat/session/sender.h"
#include "chat/session/session_notices.h"
#include "chat/session/wire_message.h"

namespace chat {

// What the partner told about itself in an information reply.
struct PartnerInformation {
    std::string version;
    std::string filePort;
    std::string address;
};

// What acting on a control message does to the outside world.
struct ControlEffects {
    std::function<void(ControlCode code)> sendControl;
    std::function<void(SessionNotice notice)> playNotice;  // returns at once; repeats are absorbed
    std::function<void(const PartnerInformation& info)> showPartnerInformation;
    // Offers, their answers and cancellations go to the file transfer.
    std::function<void(wire::ControlDigits digits, const std::string& work)> transferMessage;
};

// Acts on one control message (its text without the origin). Unknown ones
// do nothing.
void DispatchControl(const std::string& work, const std::string& partnerAddress, const ControlEffects& fx);

// One thread per connection that takes the connection's control messages in
// the order they arrived. At most MaxPending wait; more are dropped, so a
// partner cannot make the program hold an unbounded backlog.
class ControlDispatcher {
public:
    static constexpr std::size_t MaxPending = 1024;
    using Handler = std::function<void(const std::string& work)>;

    explicit ControlDispatcher(Handler handler);
    ControlDispatcher(const ControlDispatcher&) = delete;
    ControlDispatcher& operator=(const ControlDispatcher&) = delete;
    // Drops what is still waiting and joins the thread.
    ~ControlDispatcher();

    // false when the message was dropped.
    bool Push(std::string work);

private:
    void Run(std::stop_token stop);

    Handler handler_;
    std::mutex mutex_;
    std::condition_variable_any ready_;
    std::deque<std::string> pending_;
    std::jthread thread_;  // declared last: it starts once the rest is there
};

}  // namespace chat
