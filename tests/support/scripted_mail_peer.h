// SPDX-License-Identifier: MIT
#pragma once
// A mail server played from a script on 127.0.0.1, for dialogue tests.
//
// Each step waits for exactly `expect` from the client (nothing when empty)
// and then, after an optional pause, sends `reply`. With Split::EveryByte each reply goes out one byte
// at a time with a short pause, so the client sees it spread over many TCP
// segments; with Split::Whole a reply, however many lines, goes out in one
// send. After the last step the peer keeps reading until the client closes,
// so Received() holds everything the client sent.

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/socket.h"

namespace testsupport {

struct PeerStep {
    std::string expect;
    std::string reply;
    int pauseMs = 0;  // before the reply goes out: a server that answers late
};

class ScriptedMailPeer {
public:
    enum class Split { Whole, EveryByte };

    explicit ScriptedMailPeer(std::vector<PeerStep> steps, Split split = Split::Whole)
        : steps_(std::move(steps)), split_(split) {
        listener_.Open();
        listener_.SetReuseAddress();
        listener_.Bind(net::LoopbackAddress, 0);
        listener_.Listen(1);
        port_ = listener_.LocalPort();
        thread_ = std::thread([this] { Run(); });
    }
    ~ScriptedMailPeer() {
        listener_.Cancel();
        connection_.Cancel();
        thread_.join();
    }
    ScriptedMailPeer(const ScriptedMailPeer&) = delete;
    ScriptedMailPeer& operator=(const ScriptedMailPeer&) = delete;

    int Port() const { return port_; }
    std::string Server() const { return "127.0.0.1:" + std::to_string(port_); }

    // Waits (up to a few seconds) until the client has closed or the script
    // broke, then tells what the client sent.
    std::string Received() {
        for (int i = 0; i < 500 && !finished_; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::lock_guard lock(mutex_);
        return received_;
    }
    // Empty while the client sent what the script expects.
    std::string Mismatch() {
        std::lock_guard lock(mutex_);
        return mismatch_;
    }

private:
    void Run() {
        if (listener_.Accept(connection_, nullptr) != net::IoStatus::Ok) {
            finished_ = true;
            return;
        }
        std::size_t matched = 0;  // bytes of received_ already compared
        for (const PeerStep& step : steps_) {
            if (!ReceiveAtLeast(matched + step.expect.size())) break;
            {
                std::lock_guard lock(mutex_);
                if (received_.compare(matched, step.expect.size(), step.expect) != 0) {
                    mismatch_ = "expected \"" + step.expect + "\" but got \"" +
                                received_.substr(matched, step.expect.size()) + "\"";
                }
            }
            if (!mismatch_.empty()) {
                // The client learns at once that the script broke.
                connection_.Shutdown();
                break;
            }
            matched += step.expect.size();
            if (step.pauseMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(step.pauseMs));
            if (!Send(step.reply)) break;
        }
        ReceiveAtLeast(static_cast<std::size_t>(-1));
        finished_ = true;
    }

    bool Send(const std::string& reply) {
        if (split_ == Split::Whole) return reply.empty() || connection_.SendAll(reply) == net::IoStatus::Ok;
        for (const char c : reply) {
            if (connection_.SendAll(std::string_view(&c, 1)) != net::IoStatus::Ok) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    bool ReceiveAtLeast(std::size_t size) {
        char buffer[4096];
        for (;;) {
            {
                std::lock_guard lock(mutex_);
                if (received_.size() >= size) return true;
            }
            std::size_t n = 0;
            if (connection_.Receive(buffer, sizeof buffer, n) != net::IoStatus::Ok) return false;
            std::lock_guard lock(mutex_);
            received_.append(buffer, n);
        }
    }

    std::vector<PeerStep> steps_;
    Split split_;
    net::CancellableSocket listener_;
    net::CancellableSocket connection_;
    int port_ = 0;
    std::mutex mutex_;
    std::string received_;
    std::string mismatch_;
    std::atomic<bool> finished_{false};
    std::thread thread_;
};

}  // namespace testsupport
