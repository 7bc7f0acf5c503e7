// SPDX-License-Identifier: MIT
#include "chat/transfer/attempt_animation.h"

#include "chat/transfer/transfer_animation.h"

namespace chat::transfer {

// Puts a time limit on a wait for a socket, kept by an animation thread. GiveUp runs on that
// thread, while Opened and Stop come from the waiting side; the mutex orders their flags and
// Cancel calls. The thread holds effects by reference, so effects must outlive it.
AttemptAnimation::AttemptAnimation(const TransferEffects& effects, std::atomic<int>& connecting,
                                   net::CancellableSocket& waitingOn)
    : connecting_(connecting),
      waitingOn_(waitingOn),
      thread_([this, &effects] { RunTransferAnimation(effects, connecting_, [this] { GiveUp(); }); }) {}

void AttemptAnimation::GiveUp() {
    std::lock_guard lock(mutex_);
    timedOut_ = true;
    if (!over_) waitingOn_.Cancel();
}

void AttemptAnimation::Opened() {
    std::lock_guard lock(mutex_);
    if (timedOut_ && !over_) waitingOn_.Cancel();
}

void AttemptAnimation::Stop() {
    {
        std::lock_guard lock(mutex_);
        over_ = true;
    }
    // The lock is released before the join: GiveUp takes the same mutex, so joining while holding
    // it could deadlock.
    connecting_.store(0);
    if (thread_.joinable()) thread_.join();
}

void PauseUnlessStopped(const TransferEffects& effects, std::chrono::milliseconds duration,
                        std::stop_token stop) {
    constexpr std::chrono::milliseconds step{50};
    while (duration.count() > 0 && !stop.stop_requested()) {
        const auto slice = duration < step ? duration : step;
        fx::Sleep(effects, slice);
        duration -= slice;
    }
}

}  // namespace chat::transfer
