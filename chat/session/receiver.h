// SPDX-License-Identifier: MIT
#pragma once
// The receive loop of the chat connection and the control-message dispatcher.

#include <functional>
#include <memory>
#include <string>

#include "chat/session/control_dispatch.h"
#include "platform/net/socket.h"

namespace chat {

// Reads the connection until it ends (a read of nothing, an error, or the
// socket cancelled by Disconnect or the worker's stop); runs on the thread of
// the worker that made the connection. Control messages go to one dispatcher for the connection, which
// takes them in the order they arrived and ends with the loop.
void ReceiveLoop(const std::shared_ptr<net::CancellableSocket>& socket);

// The shell shows the partner's information (its "remote party" box); set
// once at start. ShowPartnerInformation hands it over.
void SetPartnerInformationHandler(std::function<void(const PartnerInformation&)> handler);
void ShowPartnerInformation(const PartnerInformation& info);

}  // namespace chat
