// SPDX-License-Identifier: MIT
#pragma once
// The owned worker: one thread that whoever started it stops and joins.
//
// A worker that blocks on the network holds its socket (or mail session) as a
// member declared before its Worker, and cancels it from a stop callback in
// its body, so a blocked connect, accept or read returns at once:
//
//     class Sender {
//         net::CancellableSocket socket_;   // declared first: it outlives the thread
//         Worker worker_{[this](std::stop_token stop) {
//             std::stop_callback cancel(stop, [this] { socket_.Cancel(); });
//             Send(socket_, stop);
//         }};
//     };
//
// Nothing is ever killed or detached. An owner on the GUI thread joins with
// StopAndJoin and a wait that serves the window calls the worker still makes
// (win::WaitServingWorkers); the destructor's plain join is the last resort.

#include <atomic>
#include <functional>
#include <stop_token>
#include <thread>
#include <utility>

class Worker {
public:
    using Body = std::function<void(std::stop_token stop)>;
    // Waits until done() holds; the GUI thread's wait also serves window calls.
    using Wait = std::function<void(const std::function<bool()>& done)>;

    explicit Worker(Body body)
        : thread_([this, body = std::move(body)](std::stop_token stop) {
              body(stop);
              finished_ = true;
          }) {}
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;
    ~Worker() { Join(); }

    void RequestStop() { thread_.request_stop(); }
    bool StopRequested() const { return thread_.get_stop_token().stop_requested(); }
    // The body has returned: joining returns at once.
    bool Finished() const { return finished_.load(); }

    // Requests the stop, waits with `wait` until the body has returned, joins.
    // Only the owner calls it, never the worker itself.
    void StopAndJoin(const Wait& wait) {
        thread_.request_stop();
        if (!thread_.joinable()) return;
        if (wait) wait([this] { return finished_.load(); });
        thread_.join();
    }
    // Requests the stop and joins; a worker that ends its own owner from its
    // thread leaves the join to the destructor's caller on another thread.
    void Join() {
        thread_.request_stop();
        if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
    }

private:
    std::atomic<bool> finished_{false};
    std::jthread thread_;  // declared last: it starts once the flag exists
};
