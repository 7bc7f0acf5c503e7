// SPDX-License-Identifier: MIT
#pragma once
// The chat connection's state as one state machine, and its one owner.
//
// The GUI thread owns it: only there is Advance called and are the flags
// Connected, Connecting, Listening and Receiving written (FlagsOf the phase,
// after every step). The commands (Listen, the connect commands,
// Disconnect, the main window's end) run there already; the listen and
// connect workers hand their events over and wait for the step (a send to the
// GUI thread), so a worker whose connection arrives after Disconnect learns
// on the spot that it is no longer wanted.
//
//   Idle --ListenStarted--> ListenStarting --ListenReady--> Listening
//   ListenStarting --ListenFailed--> Idle
//   Idle --ConnectStarted--> Connecting --ConnectFailed--> Idle
//   Listening/Connecting --PartnerConnected--> Connected
//   any --ConnectionEnded, Disconnected, SessionStopped--> Idle
//
// A PartnerConnected that finds the phase Idle or Connected changes nothing:
// the worker drops that connection.

#include <string_view>

namespace chat {

enum class ConnectionPhase { Idle, ListenStarting, Listening, Connecting, Connected };

enum class ConnectionEvent {
    ListenStarted,     // StartListening
    ListenReady,       // the listening socket waits for a partner
    ListenFailed,      // socket, bind or listen failed
    ConnectStarted,    // a connect command
    ConnectFailed,     // the connect worker gave up
    PartnerConnected,  // a partner was accepted, or the connect succeeded
    ConnectionEnded,   // the end-of-connection steps
    Disconnected,      // Disconnect
    SessionStopped,    // the main window's end
};
inline constexpr int ConnectionEventCount = static_cast<int>(ConnectionEvent::SessionStopped) + 1;

ConnectionPhase Advance(ConnectionPhase now, ConnectionEvent event);

// The flags other code reads, as the phase gives them. Receiving is set
// from the start of listening on (the listen worker's receive loop follows
// the accept) and while connected.
struct ConnectionFlags {
    int connected = 0;
    int connecting = 0;
    int listening = 0;
    int receiving = 0;
    bool operator==(const ConnectionFlags&) const = default;
};
ConnectionFlags FlagsOf(ConnectionPhase phase);

std::string_view NameOf(ConnectionPhase phase);
std::string_view NameOf(ConnectionEvent event);

}  // namespace chat
