// SPDX-License-Identifier: MIT
#pragma once
// The "Attempting file transfer" animation both sides run while the file
// connection is being set up, with its time-out. ReceiveTransferAnimation
// and SendTransferAnimation are this one pattern, run by AttemptAnimation on
// a thread of its own; they differ only in the socket the time-out cancels
// (the listening socket on the accepting side, the connecting one on the
// offering side).

#include <atomic>
#include <functional>

#include "chat/transfer/transfer_effects.h"

namespace chat::transfer {

// Disables ListenButton, then shows cycles of eight frames ("Attempting file
// transfer " + " " + 1 to 8 dots), pausing 50 ms after each frame while
// `connecting` is set, and repeats while it is set (at least one cycle). At
// the start of the cycle after 26 complete ones `giveUp` is called, once: it
// ends the attempt (the worker then clears `connecting`). Enables
// ListenButton again before it returns.
void RunTransferAnimation(const TransferEffects& effects, const std::atomic<int>& connecting,
                          const std::function<void()>& giveUp);

}  // namespace chat::transfer
