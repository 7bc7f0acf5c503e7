// SPDX-License-Identifier: MIT
#pragma once
// Runs the "Attempting file transfer" animation on a thread of its own while
// a worker waits for its file connection, and gives the attempt up after the
// animation's time-out by cancelling the socket the worker waits on.

#include <atomic>
#include <mutex>
#include <thread>

#include "chat/transfer/transfer_effects.h"
#include "platform/net/socket.h"

namespace chat::transfer {

class AttemptAnimation {
public:
    // Starts the animation; `connecting` must be set.
    AttemptAnimation(const TransferEffects& effects, std::atomic<int>& connecting,
                     net::CancellableSocket& waitingOn);
    ~AttemptAnimation() { Stop(); }
    AttemptAnimation(const AttemptAnimation&) = delete;
    AttemptAnimation& operator=(const AttemptAnimation&) = delete;

    // Call once the socket the attempt waits on is open: a time-out that
    // came before found nothing to cancel and is carried over to it.
    void Opened();

    // Ends the attempt (a time-out after this no longer touches the socket),
    // clears `connecting` and waits until the animation has stopped writing
    // the title bar.
    void Stop();

private:
    void GiveUp();

    std::atomic<int>& connecting_;
    net::CancellableSocket& waitingOn_;
    std::mutex mutex_;
    bool over_ = false;
    bool timedOut_ = false;
    std::jthread thread_;  // last: it uses the members above
};

// Waits `duration` in 50 ms steps through the effects, or less when `stop`
// is requested meanwhile.
void PauseUnlessStopped(const TransferEffects& effects, std::chrono::milliseconds duration,
                        std::stop_token stop);

}  // namespace chat::transfer
