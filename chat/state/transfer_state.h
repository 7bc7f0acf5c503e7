// SPDX-License-Identifier: MIT
#pragma once
// The state of the file transfer, owned by the transfer: flags (0 or 1) that
// any thread may read, and the offer being made. The flags are written only
// by the transfer's owner on the GUI thread, from its state machine
// (chat/transfer/offer_state.h); other threads tell the owner what happened.

#include <atomic>

#include "shared/shared_text.h"

namespace chat {

inline std::atomic<int> TransferBusy{0};
inline std::atomic<int> AwaitingDecision{0};
inline std::atomic<int> TransferCancelled{0};
inline std::atomic<int> OfferFlashing{0};
inline std::atomic<int> FileConnecting{0};
// The offer being made: the file name without its folder, and the fields after it.
inline SharedText OfferFileName{1024};
inline SharedText OfferTail{260};

}  // namespace chat
