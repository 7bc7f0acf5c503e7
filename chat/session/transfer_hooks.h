// SPDX-License-Identifier: MIT
#pragma once
// Where the session hands over to the file transfer, which sits above it: the
// transfer's messages from the partner, the offer having gone out, and
// Disconnect. The shell sets the hooks once at start-up.

#include <functional>
#include <string>

#include "chat/session/wire_message.h"

namespace chat {

struct TransferHooks {
    // Messages 05, 06, 07 and 12 (their text without the origin), on the
    // dispatcher's thread, in arrival order.
    std::function<void(wire::ControlDigits digits, const std::string& work)> controlMessage;
    // The offer was sent; the partner's decision is awaited. Sending thread.
    std::function<void()> offerSent;
    // Disconnect (GUI thread): every file connection ends.
    std::function<void()> disconnect;
};

void SetTransferHooks(TransferHooks hooks);
TransferHooks CurrentTransferHooks();

}  // namespace chat
