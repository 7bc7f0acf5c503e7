// SPDX-License-Identifier: MIT
#include "chat/session/connection_phase.h"

namespace chat {

using P = ConnectionPhase;
using E = ConnectionEvent;

// The result depends on the two arguments alone; storing it is the caller's task. Start and end
// events apply in every phase, while the other events count only in a phase that expects them and
// otherwise return the phase unchanged. A caller therefore has to look at the result to learn
// whether its event took effect.
ConnectionPhase Advance(ConnectionPhase now, ConnectionEvent event) {
    switch (event) {
        case E::ListenStarted:
            return P::ListenStarting;
        case E::ListenReady:
            // After ListenStarted and then Disconnected the phase is Idle, so a late ListenReady
            // leaves it Idle.
            return now == P::ListenStarting ? P::Listening : now;
        case E::ListenFailed:
            return now == P::ListenStarting ? P::Idle : now;
        case E::ConnectStarted:
            return P::Connecting;
        case E::ConnectFailed:
            // A late failure must not disturb what came after: if listening has been started
            // since, the phase stays ListenStarting.
            return now == P::Connecting ? P::Idle : now;
        case E::PartnerConnected:
            return now == P::Listening || now == P::Connecting ? P::Connected : now;
        case E::ConnectionEnded:
        case E::Disconnected:
        case E::SessionStopped:
            return P::Idle;
    }
    return now;
}

// While ListenStarting, only receiving is 1; listening joins it at ListenReady. Connecting sets
// its own flag alone, and Idle leaves all four at 0.
ConnectionFlags FlagsOf(ConnectionPhase phase) {
    ConnectionFlags f;
    f.connected = phase == P::Connected ? 1 : 0;
    f.connecting = phase == P::Connecting ? 1 : 0;
    f.listening = phase == P::Listening ? 1 : 0;
    f.receiving = phase == P::ListenStarting || phase == P::Listening || phase == P::Connected ? 1 : 0;
    return f;
}

// The views point to string literals, so they stay valid for the whole run; a value outside the
// enum gives "?".
std::string_view NameOf(ConnectionPhase phase) {
    switch (phase) {
        case P::Idle:
            return "Idle";
        case P::ListenStarting:
            return "ListenStarting";
        case P::Listening:
            return "Listening";
        case P::Connecting:
            return "Connecting";
        case P::Connected:
            return "Connected";
    }
    return "?";
}

std::string_view NameOf(ConnectionEvent event) {
    switch (event) {
        case E::ListenStarted:
            return "ListenStarted";
        case E::ListenReady:
            return "ListenReady";
        case E::ListenFailed:
            return "ListenFailed";
        case E::ConnectStarted:
            return "ConnectStarted";
        case E::ConnectFailed:
            return "ConnectFailed";
        case E::PartnerConnected:
            return "PartnerConnected";
        case E::ConnectionEnded:
            return "ConnectionEnded";
        case E::Disconnected:
            return "Disconnected";
        case E::SessionStopped:
            return "SessionStopped";
    }
    return "?";
}

}  // namespace chat
