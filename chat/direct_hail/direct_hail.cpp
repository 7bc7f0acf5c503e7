// SPDX-License-Identifier: MIT
#include "chat/direct_hail/direct_hail.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace chat {
namespace {

// Waits ms, or less when a stop is requested; true when the whole pause passed.
bool Pause(std::stop_token stop, int ms) {
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    return !wake.wait_for(lock, stop, std::chrono::milliseconds(ms), [] { return false; });
}

bool IsControl(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 32 || u == 127;
}

}  // namespace

int DirectHailPauseMs(std::string_view recordName) {
    return !recordName.empty() && recordName.front() == '*' ? LocalNetworkPauseMs : InternetPauseMs;
}

std::string DirectHailMessage(std::string_view replyToName) {
    std::string message(replyToName);
    message.push_back('\0');
    return message;
}

std::string DirectHailShownText(std::string_view received) {
    const std::string_view text = received.substr(0, received.find('\0'));
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text) shown.push_back(IsControl(c) ? ' ' : c);
    return shown;
}

std::string DirectHailCallerText(std::string_view received, std::string_view peerAddress) {
    std::string text = DirectHailShownText(received);
    text += " : ";
    text += peerAddress;
    return text;
}

std::string CrossedHailArgument(std::string_view peerAddress, int transmitPort, int receivePort,
                                int filePort) {
    std::string argument(peerAddress);
    for (const int port : {transmitPort, receivePort, filePort}) {
        argument += '@';
        argument += std::to_string(port);
    }
    return argument;
}

std::optional<std::string> ReadDirectHail(net::CancellableSocket& connection, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string text;
    char chunk[DirectHailBufferSize];
    while (text.size() < DirectHailBufferSize) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return std::nullopt;
        std::size_t received = 0;
        const net::IoStatus status =
            connection.Receive(chunk, DirectHailBufferSize - text.size(), received, static_cast<int>(left));
        if (status != net::IoStatus::Ok || received == 0) return std::nullopt;
        text.append(chunk, received);
        if (chunk[received - 1] == '\0') return text;
    }
    return text;  // cut: the hailer sent more than the buffer takes
}

// ---------------------------------------------------------------- the hailing side

void SendDirectHail(const DirectHailTarget& target, const DirectHailSendEffects& effects,
                    net::CancellableSocket& socket, std::stop_token stop) {
    if (!socket.Open()) return;
    const std::optional<net::Ipv4Address> address =
        effects.resolve ? effects.resolve(target.host) : std::nullopt;
    if (!address) {
        socket.Close();
        if (!stop.stop_requested() && effects.cannotResolve) effects.cannotResolve();
        return;
    }
    socket.SetReuseAddress();
    if (effects.setNoticeHost) effects.setNoticeHost(target.host);
    const bool connected = socket.Connect(*address, target.port) == net::IoStatus::Ok;
    if (!Pause(stop, DirectHailPauseMs(target.recordName))) {
        socket.Close();
        return;
    }
    const bool sent = connected && socket.SendAll(DirectHailMessage(target.replyToName)) == net::IoStatus::Ok;
    socket.Shutdown();
    socket.Close();
    if (stop.stop_requested()) return;
    if (effects.startNotice)
        effects.startNotice(sent ? NoticeCode::DirectHailSent : NoticeCode::NotMonitoring);
}

DirectHailSender::DirectHailSender(DirectHailTarget target, DirectHailSendEffects effects)
    : worker_([this, target = std::move(target), effects = std::move(effects)](std::stop_token stop) {
          std::stop_callback cancel(stop, [this] { socket_.Cancel(); });
          SendDirectHail(target, effects, socket_, stop);
      }) {}

// ---------------------------------------------------------------- the hailed side

DirectHailListener::DirectHailListener(int port, DirectHailListenerEffects effects, int readTimeoutMs)
    : worker_([this, port, effects = std::move(effects), readTimeoutMs](std::stop_token stop) {
          {
              std::stop_callback cancel(stop, [this] {
                  listening_.Cancel();
                  connection_.Cancel();
              });
              Run(port, effects, readTimeoutMs, stop);
          }
          listening_.Close();
          connection_.Close();
      }) {}

// One hail at a time: while a hail is read and answered there is no
// listening socket, so further callers are refused by the system.
void DirectHailListener::Run(int port, const DirectHailListenerEffects& effects, int readTimeoutMs,
                             std::stop_token stop) {
    const auto setActive = [&effects](bool active) {
        if (effects.setActive) effects.setActive(active);
    };
    setActive(false);
    while (!stop.stop_requested()) {
        // Opening a socket clears an earlier cancel, so the stop is looked
        // at again once it is open; a later stop cancels it.
        if (!listening_.Open()) {
            if (effects.noSocket) effects.noSocket();
            break;
        }
        if (stop.stop_requested()) break;
        listening_.SetReuseAddress();
        const std::string local = effects.localAddress ? effects.localAddress() : std::string();
        const net::Ipv4Address address = net::ParseDotted(local).value_or(net::AnyAddress);
        if (!listening_.Bind(address, port) || !listening_.Listen(1)) break;
        setActive(true);

        net::Ipv4Address peer;
        const net::IoStatus accepted = listening_.Accept(connection_, &peer);
        listening_.Close();
        if (accepted == net::IoStatus::Ok && !stop.stop_requested()) {
            connection_.SetReuseAddress();
            const std::optional<std::string> text = ReadDirectHail(connection_, readTimeoutMs);
            connection_.Close();
            if (text && !stop.stop_requested() && effects.hailed)
                effects.hailed(*text, net::FormatDotted(peer));
        } else if (accepted == net::IoStatus::Failed && !Pause(stop, 100)) {
            break;  // a failing accept is not tried again at once
        }
        connection_.Close();
        if (effects.enabled && !effects.enabled()) break;
    }
    setActive(false);
}

}  // namespace chat
