// SPDX-License-Identifier: MIT
#pragma once
// Process-wide state of the chat program that several subsystems read and
// write: connection and transfer flags (0 or 1) and the shared texts.
// Flags are atomics; texts are lock-guarded, so any thread may touch them.

#include <atomic>

#include "shared/shared_text.h"

namespace chat {

// Connection (connection management).
inline std::atomic<int> Connected{0};
inline std::atomic<int> Connecting{0};
inline std::atomic<int> Listening{0};
inline std::atomic<int> Receiving{0};
inline SharedText PartnerAddress{260};
inline SharedText PartnerName{260};

// Local address announced and bound to (local address discovery).
inline SharedText LocalAddress{260};

// File transfer.
inline std::atomic<int> TransferBusy{0};
inline std::atomic<int> AwaitingDecision{0};
inline std::atomic<int> TransferCancelled{0};
inline std::atomic<int> OfferFlashing{0};
inline std::atomic<int> FileConnecting{0};
// The offer being made: the file name without its folder, and the fields after it.
inline SharedText OfferFileName{1024};
inline SharedText OfferTail{260};

// Hailing.
inline std::atomic<int> MonitorStop{1};
inline std::atomic<int> DirectHailActive{0};

}  // namespace chat
