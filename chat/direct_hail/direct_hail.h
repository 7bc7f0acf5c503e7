// SPDX-License-Identifier: MIT
#pragma once
// Direct hails over TCP: the hailing side connects to the partner's
// DirectHailPort and sends its name and one zero byte; the hailed side's
// listener reads that text and asks its user whether to connect back.
//
// The texts and choices are plain functions; DirectHailSender and
// DirectHailListener are the owned workers. Each owns its sockets: a stop
// request cancels them, so a blocked connect, accept or read returns at once,
// and the owner joins the thread. What they do to the outside world goes
// through their effects, so tests drive them over real loopback sockets.

#include <atomic>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

#include "chat/notice/notice.h"
#include "platform/net/socket.h"
#include "shared/worker.h"

namespace chat {

// The hailed side keeps at most this many bytes of a hail, the zero included.
inline constexpr std::size_t DirectHailBufferSize = 4096;
// A hailer that sends no complete text within this time is dropped without a
// dialog, so one caller cannot keep the listener from the next.
inline constexpr int DirectHailReadTimeoutMs = 10000;
inline constexpr int DefaultDirectHailPort = 8893;
// How long the hailing side waits after connecting before it reports.
inline constexpr int LocalNetworkPauseMs = 1000;  // names beginning with "*"
inline constexpr int InternetPauseMs = 5000;      // names beginning with "#"

inline constexpr const char* CannotResolveTitle = "Attention!";
inline constexpr const char* CannotResolveText = "Could not resolve host address.";

int DirectHailPauseMs(std::string_view recordName);
// The bytes a hail sends: the name and one zero byte.
std::string DirectHailMessage(std::string_view replyToName);
// The hailer's text as the dialog shows it: up to its first zero byte, every
// control character (below 32, or 127) shown as a blank.
std::string DirectHailShownText(std::string_view received);
// The hailer's text + " : " + the hailer's dotted address.
std::string DirectHailCallerText(std::string_view received, std::string_view peerAddress);
// The hail argument of a second copy that answers a hail while connected:
// this side's ports crossed, transmit port before receive port.
std::string CrossedHailArgument(std::string_view peerAddress, int transmitPort, int receivePort,
                                int filePort);

// Reads one hail from an accepted connection: chunks until one ends with a
// zero byte, keeping at most DirectHailBufferSize bytes (a longer text is cut
// there and read no further). nullopt, and no dialog, when the connection
// ends, fails or stays silent past timeoutMs before a text is complete.
std::optional<std::string> ReadDirectHail(net::CancellableSocket& connection, int timeoutMs);

// ---------------------------------------------------------------- the hailing side

struct DirectHailTarget {
    std::string recordName;  // begins with "*" or "#"
    std::string host;        // the record's address: a host name or a dotted address
    int port = DefaultDirectHailPort;
    std::string replyToName;
};

struct DirectHailSendEffects {
    std::function<std::optional<net::Ipv4Address>(const std::string& host)> resolve;
    std::function<void()> cannotResolve;  // the box; returns when it is dismissed
    std::function<void(const std::string& host)> setNoticeHost;
    std::function<void(NoticeCode code)> startNotice;  // returns at once
};

// One hail from the socket's opening to its close. A stop request ends it
// at once and nothing is reported.
void SendDirectHail(const DirectHailTarget& target, const DirectHailSendEffects& effects,
                    net::CancellableSocket& socket, std::stop_token stop);

class DirectHailSender {
public:
    DirectHailSender(DirectHailTarget target, DirectHailSendEffects effects);
    DirectHailSender(const DirectHailSender&) = delete;
    DirectHailSender& operator=(const DirectHailSender&) = delete;
    // The destructor requests the stop and joins.

    void RequestStop() { worker_.RequestStop(); }
    bool Finished() const { return worker_.Finished(); }
    void StopAndJoin(const Worker::Wait& wait) { worker_.StopAndJoin(wait); }

private:
    net::CancellableSocket socket_;  // declared first: it outlives the thread
    Worker worker_;
};

// ---------------------------------------------------------------- the hailed side

struct DirectHailListenerEffects {
    // The address to listen on, dotted; empty or unparsable: every address.
    std::function<std::string()> localAddress;
    // The listener has (true) or no longer has (false) a listening socket.
    std::function<void(bool active)> setActive;
    // No socket could be created at all.
    std::function<void()> noSocket;
    // DirectHailEnabled is still set: the listener goes on after a hail.
    std::function<bool()> enabled;
    // A hail arrived (the connection is already closed); runs on the
    // listener's thread and may ask the user.
    std::function<void(const std::string& received, const std::string& peerAddress)> hailed;
};

class DirectHailListener {
public:
    DirectHailListener(int port, DirectHailListenerEffects effects,
                       int readTimeoutMs = DirectHailReadTimeoutMs);
    DirectHailListener(const DirectHailListener&) = delete;
    DirectHailListener& operator=(const DirectHailListener&) = delete;
    // The destructor requests the stop and joins.

    void RequestStop() { worker_.RequestStop(); }
    bool StopRequested() const { return worker_.StopRequested(); }
    bool Finished() const { return worker_.Finished(); }
    void StopAndJoin(const Worker::Wait& wait) { worker_.StopAndJoin(wait); }

private:
    void Run(int port, const DirectHailListenerEffects& effects, int readTimeoutMs, std::stop_token stop);

    net::CancellableSocket listening_;  // both declared first: they outlive the thread
    net::CancellableSocket connection_;
    Worker worker_;
};

}  // namespace chat
