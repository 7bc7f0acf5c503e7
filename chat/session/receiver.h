// SPDX-License-Identifier: MIT
#pragma once
// The receive loop of the chat connection and the control-message dispatcher.

#include <functional>
#include <memory>
#include <string>

#include "platform/net/socket.h"

namespace chat {

// Reads the connection until it ends (a read of nothing, an error, or
// Receiving cleared); runs on the thread of the worker that made the connection.
void ReceiveLoop(const std::shared_ptr<net::CancellableSocket>& socket);

// What the partner told about itself in an information reply.
struct PartnerInformation {
    std::string version;
    std::string filePort;
    std::string address;
};
// The shell shows it (its "remote party" box); set once at start.
void SetPartnerInformationHandler(std::function<void(const PartnerInformation&)> handler);

// Acts on one control message (its text without the origin); runs on a
// thread of its own per message.
void ControlDispatcher(const std::string& work);

}  // namespace chat
