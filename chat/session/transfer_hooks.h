// SPDX-License-Identifier: MIT
#pragma once
// Where the session hands over to the file transfer, which sits above it: the
// transfer's messages from the partner, what became of the offer and of the
// acceptance on the sending thread, and the connection's life. The transfer
// owns its state on the GUI thread: the hooks called on other threads post
// there. The shell sets the hooks once at start-up.

#include <functional>
#include <string>

#include "chat/session/sender.h"
#include "chat/session/wire_message.h"

namespace chat {

struct TransferHooks {
    // Messages 05, 06, 07 and 12 (their text without the origin), on the
    // dispatcher's thread, in arrival order.
    std::function<void(wire::ControlDigits digits, const std::string& work)> controlMessage;
    // The offer is about to be sent. Sending thread, before the send, so
    // that an answer to it can only be handled after this.
    std::function<void()> offerLeaving;
    // A control message went out (sent) or did not (its send failed, or its
    // connection ended before it was due). Sending thread, or the thread
    // that ended the connection.
    std::function<void(ControlCode code, bool sent)> controlOutcome;
    // The chat connection ended by itself (the end-of-connection steps). GUI thread.
    std::function<void()> connectionClosed;
    // Disconnect: every file connection ends. GUI thread.
    std::function<void()> disconnect;
    // Listening starts again. GUI thread.
    std::function<void()> listeningStarted;
};

void SetTransferHooks(TransferHooks hooks);
TransferHooks CurrentTransferHooks();

}  // namespace chat
