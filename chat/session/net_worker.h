// SPDX-License-Identifier: MIT
#pragma once
// A worker that blocks on the network: a thread that owns its socket. A stop
// request cancels the socket, so a blocked accept, connect or receive returns
// at once; whoever started the worker stops and joins it.

#include <atomic>
#include <functional>
#include <memory>
#include <stop_token>
#include <thread>

#include "platform/net/socket.h"
#include "platform/window/window.h"

namespace chat {

class NetWorker {
public:
    using SocketPtr = std::shared_ptr<net::CancellableSocket>;
    // The socket is shared because the chat connection it becomes is also
    // used by the senders while this worker reads it.
    using Work = std::function<void(const SocketPtr& socket, std::stop_token stop)>;

    explicit NetWorker(Work work)
        : thread_([this, work = std::move(work)](std::stop_token stop) {
              {
                  std::stop_callback cancel(stop, [this] { socket_->Cancel(); });
                  work(socket_, stop);
              }
              finished_ = true;
          }) {}
    NetWorker(const NetWorker&) = delete;
    NetWorker& operator=(const NetWorker&) = delete;
    // Joining on the GUI thread must let the worker finish its window calls:
    // owners on the GUI thread call StopAndJoin first.
    ~NetWorker() { StopAndJoin(); }

    const SocketPtr& Socket() const { return socket_; }
    void RequestStop() { thread_.request_stop(); }
    // Requests the stop and waits until the thread has ended, serving the
    // window calls it still makes when called on the GUI thread. Only the
    // worker's owner calls it, never the worker itself.
    void StopAndJoin() {
        if (!thread_.joinable()) return;
        thread_.request_stop();
        win::WaitServingWorkers([this] { return finished_.load(); });
        thread_.join();
    }

private:
    SocketPtr socket_ = std::make_shared<net::CancellableSocket>();  // declared first: it outlives the thread
    std::atomic<bool> finished_{false};
    std::jthread thread_;
};

}  // namespace chat
