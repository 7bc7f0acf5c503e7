// SPDX-License-Identifier: MIT
#pragma once
// A check worker: a thread that owns its POP3 session. A stop request cancels
// the session's socket, so a blocked connect or read returns at once and the
// run ends; the owner then joins the thread. Nothing is ever killed.

#include <atomic>
#include <functional>
#include <stop_token>
#include <thread>

#include "shared/mail/pop3_session.h"

namespace mailcheck {

class CheckWorker {
public:
    using Run = std::function<void(mail::Pop3Session&, std::stop_token)>;

    CheckWorker(mail::Pop3Options options, Run run)
        : session_(options), thread_([this, run = std::move(run)](std::stop_token stop) {
              {
                  std::stop_callback cancel(stop, [this] { session_.Cancel(); });
                  run(session_, stop);
              }
              finished_ = true;
          }) {}
    CheckWorker(const CheckWorker&) = delete;
    CheckWorker& operator=(const CheckWorker&) = delete;
    // The owner joins with StopAndJoin first where the thread may still need
    // the owner's thread (the window layer's GUI thread); this join is the last resort.
    ~CheckWorker() {
        thread_.request_stop();
        if (thread_.joinable()) thread_.join();
    }

    void RequestStop() { thread_.request_stop(); }
    bool Finished() const { return finished_; }
    // Waits with wait(done) until the run is over, then joins.
    void StopAndJoin(const std::function<void(const std::function<bool()>&)>& wait) {
        thread_.request_stop();
        if (!thread_.joinable()) return;
        wait([this] { return finished_.load(); });
        thread_.join();
    }

private:
    mail::Pop3Session session_;  // declared first: it outlives the thread
    std::atomic<bool> finished_{false};
    std::jthread thread_;
};

}  // namespace mailcheck
