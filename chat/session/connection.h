// SPDX-License-Identifier: MIT
#pragma once
// Opening and closing the chat connection: the listen worker, the connect
// workers, the connect animation, the end-of-connection steps and Disconnect.

#include <cstdint>
#include <memory>

#include "platform/net/socket.h"

namespace chat {

// The number of the newest chat connection (0 before the first). Messages
// are queued for the connection that is current when they are asked for.
std::uint64_t CurrentConnection();
// The socket of that connection while it stands (shared so that senders can
// use it while the receive loop reads); null once it has ended, so that a
// message never reaches a later partner.
std::shared_ptr<net::CancellableSocket> ChatSocketOf(std::uint64_t connection);

// ListenButton read "Listen OFF": sets "Listen ON", empties both text areas
// and starts ListenWorker.
void StartListening();
// ListenButton read "Listen ON" or "Connected!" (or a progress text).
void Disconnect(bool wasConnected);

// The connect worker (a connection by name, by address, or to the hailer).
// These, StartListening and Disconnect run on the GUI thread, which alone
// owns the workers: Disconnect stops and joins them.
void StartConnectByName();
void StartConnectByAddress();
void StartConnectFromHail();

// The main window's destruction: stops and joins every worker of the session
// (listening, connecting, receiving, sending) and closes the sockets. Notices
// the session queued are the notice player's; the program stops it last.
void StopSession();

}  // namespace chat
