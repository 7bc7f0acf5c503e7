// SPDX-License-Identifier: MIT
#pragma once
// A relay that makes a connection on 127.0.0.1 behave like a long link: each
// direction delays every byte by a set time and passes at most a set rate,
// with a bounded queue in front of the rate limit as a router has. When the
// queue is full the relay stops reading from the sender, so the sender's TCP
// sees its data wait (the relay cannot drop what TCP has already delivered
// to it). The kernel's netem does the same for real links; it is not
// available everywhere, this relay is.
//
// Every connection accepted on the listening port gets a connection of its
// own to the target; when one side closes, the other side is closed once
// the bytes before the close have come through.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/net/socket.h"

namespace linkemu {

struct LinkSettings {
    std::chrono::microseconds delay{0};   // each way
    double bitsPerSecond = 0;             // each way; 0: no limit
    std::size_t queueBytes = 256 * 1024;  // waiting for the rate limit, each way
};

// One direction of one connection, as a pure timing model: when a piece of
// `bytes` taken in at `now` leaves the queue and when it arrives.
class LinkTiming {
public:
    using Clock = std::chrono::steady_clock;
    explicit LinkTiming(const LinkSettings& settings) : settings_(settings) {}

    struct Times {
        Clock::time_point departs, arrives;
    };
    Times Take(std::size_t bytes, Clock::time_point now);

private:
    LinkSettings settings_;
    Clock::time_point lastDeparture_{};
};

class LinkEmulator {
public:
    // Listens on 127.0.0.1 at `listenPort` (0: any free port) and relays to
    // 127.0.0.1 at `targetPort`. Check Listening() before use.
    LinkEmulator(const LinkSettings& settings, int listenPort, int targetPort);
    // Stops: every connection is closed and every thread joined.
    ~LinkEmulator();
    LinkEmulator(const LinkEmulator&) = delete;
    LinkEmulator& operator=(const LinkEmulator&) = delete;

    bool Listening() const { return port_ != 0; }
    int Port() const { return port_; }

private:
    class Connection;

    void AcceptLoop(std::stop_token stop);

    LinkSettings settings_;
    int targetPort_;
    int port_ = 0;
    net::CancellableSocket listener_;
    std::mutex mutex_;
    std::list<std::unique_ptr<Connection>> connections_;
    std::jthread acceptor_;  // last: stopped and joined first
};

}  // namespace linkemu
