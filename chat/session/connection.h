// SPDX-License-Identifier: MIT
#pragma once
// Opening and closing the chat connection: the listen worker, the connect
// workers, the connect animation, the end-of-connection steps and Disconnect.

#include <memory>

#include "platform/net/socket.h"

namespace chat {

// The chat connection while one exists (shared so that senders can use it
// while the receive loop reads); null when there is none.
std::shared_ptr<net::CancellableSocket> ChatSocket();

// ListenButton read "Listen OFF": sets "Listen ON", empties both text areas
// and starts ListenWorker.
void StartListening();
// ListenButton read "Listen ON" or "Connected!" (or a progress text).
void Disconnect(bool wasConnected);

// Connect workers, each on a thread of its own.
void StartConnectByName();
void StartConnectByAddress();
void StartConnectFromHail();

// Closes the chat, listening and file sockets (the main window's destruction).
void CloseSessionSockets();

// Flashes "Could NOT connect!" three times on a thread of its own.
void StartConnectFailureNotice();

}  // namespace chat
