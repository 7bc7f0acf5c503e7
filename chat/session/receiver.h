// SPDX-License-Identifier: MIT
#pragma once
// The receive loop of the chat connection and the control-message dispatcher.

#include <memory>
#include <string>

#include "platform/net/socket.h"

namespace chat {

// Reads the connection until it ends (a read of nothing, an error, or
// Receiving cleared); runs on the thread of the worker that made the connection.
void ReceiveLoop(const std::shared_ptr<net::CancellableSocket>& socket);

// Acts on one control message (its text without the origin); runs on a
// thread of its own per message.
void ControlDispatcher(const std::string& work);

}  // namespace chat
