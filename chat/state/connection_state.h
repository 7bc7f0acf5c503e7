// SPDX-License-Identifier: MIT
#pragma once
// The state of the chat connection, owned by the session: flags (0 or 1) that
// any thread may read, and the partner's texts. The flags are written only by
// the session's owner on the GUI thread, from its state machine
// (chat/session/connection_phase.h); the workers hand their events to it.

#include <atomic>

#include "shared/shared_text.h"

namespace chat {

inline std::atomic<int> Connected{0};
inline std::atomic<int> Connecting{0};
inline std::atomic<int> Listening{0};
inline std::atomic<int> Receiving{0};
inline SharedText PartnerAddress{260};
inline SharedText PartnerName{260};

}  // namespace chat
