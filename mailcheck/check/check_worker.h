// SPDX-License-Identifier: MIT
#pragma once
// A check worker: a thread that owns its POP3 session. A stop request cancels
// the session's socket, so a blocked connect or read returns at once and the
// run ends; the owner then joins the thread. Nothing is ever killed.

#include <functional>
#include <stop_token>

#include "shared/mail/pop3_session.h"
#include "shared/worker.h"

namespace mailcheck {

class CheckWorker {
public:
    using Run = std::function<void(mail::Pop3Session&, std::stop_token)>;

    CheckWorker(mail::Pop3Options options, Run run)
        : session_(options), worker_([this, run = std::move(run)](std::stop_token stop) {
              std::stop_callback cancel(stop, [this] { session_.Cancel(); });
              run(session_, stop);
          }) {}
    // The destructor requests the stop and joins: the owner joins with
    // StopAndJoin first where the thread may still need the owner's thread
    // (the window layer's GUI thread).

    void RequestStop() { worker_.RequestStop(); }
    bool Finished() const { return worker_.Finished(); }
    void StopAndJoin(const Worker::Wait& wait) { worker_.StopAndJoin(wait); }

private:
    mail::Pop3Session session_;  // declared first: it outlives the thread
    Worker worker_;
};

}  // namespace mailcheck
