// SPDX-License-Identifier: MIT
#include "chat/direct_hail/direct_hail.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <ostream>

#include "chat/state/hail_argument.h"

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
    // Where char is signed, bytes from 0x80 up are negative and would pass for control characters,
    // which would blank out UTF-8 text. The unsigned value prevents that.
    const auto u = static_cast<unsigned char>(c);
    return u < 32 || u == 127;
}

// In UTF-8 the top two bits tell the bytes of a multi-byte character apart: 10 marks a
// continuation byte, 11 a lead byte. C3 A9 is a lead byte followed by a continuation byte.
bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
bool IsLeadByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0xC0; }

}  // namespace

int DirectHailPauseMs(std::string_view recordName) {
    // An empty name takes the longer route of the choice, InternetPauseMs; testing for it first
    // also keeps front() off an empty view.
    return !recordName.empty() && recordName.front() == '*' ? LocalNetworkPauseMs : InternetPauseMs;
}

std::string DirectHailMessage(std::string_view replyToName) {
    std::string message(replyToName);
    // The NUL is part of the string's size, so SendAll transmits it, and ReadDirectHail takes it
    // as the end of the message.
    message.push_back('\0');
    return message;
}

std::string DirectHailShownText(std::string_view received) {
    const std::string_view text = received.substr(0, received.find('\0'));
    std::string shown;
    // blank remembers a run of spaces and control characters, which becomes one space once another
    // character follows. Leading and trailing runs therefore vanish: "  a, tab, b  " style input
    // such as "  a\t\n b " gives "a b".
    bool blank = false;
    for (const char c : text) {
        if (IsControl(c) || c == ' ') {
            blank = !shown.empty();
            continue;
        }
        if (blank) shown.push_back(' ');
        blank = false;
        // The limit is tested only when a further visible character arrives, so a text that
        // exactly fills it, even with blanks after it, is shown without the mark.
        if (shown.size() >= DirectHailShownLimit) {
            // The cut falls before c: a character c continues loses its
            // first bytes as well, so none is split.
            if (IsContinuation(c)) {
                // If the limit falls between C3 and A9, c is A9 and shown ends in C3; the lead
                // byte is found at once and dropped.
                std::size_t keep = shown.size();
                while (keep > 0 && IsContinuation(shown[keep - 1]) && shown.size() - keep < 3) --keep;
                if (keep > 0 && IsLeadByte(shown[keep - 1])) shown.resize(keep - 1);
            }
            // The space written just before the test can take shown one past the limit, which this
            // corrects. The mark is added on top, so the result may be longer than
            // DirectHailShownLimit by the mark's length.
            shown.resize(std::min(shown.size(), DirectHailShownLimit));
            while (!shown.empty() && shown.back() == ' ') shown.pop_back();
            shown += DirectHailCutMark;
            return shown;
        }
        shown.push_back(c);
    }
    return shown;
}

std::optional<std::string> CrossedHailArgument(std::string_view peerAddress, int transmitPort,
                                               int receivePort, int filePort) {
    return HailArgumentFor(peerAddress, transmitPort, receivePort, filePort);
}

std::optional<std::string> ReadDirectHail(net::CancellableSocket& connection, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    // One deadline covers the whole message. A caller that sends a byte at a time does not gain
    // time with each one, because every Receive gets only what is left.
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
        // A connection that ends, fails or times out before the NUL gives nothing; what had
        // arrived until then is dropped.
        if (status != net::IoStatus::Ok || received == 0) return std::nullopt;
        text.append(chunk, received);
        // The NUL stays in the returned text; DirectHailShownText stops at it.
        if (chunk[received - 1] == '\0') return text;
    }
    return text;  // cut: the hailer sent more than the buffer takes
}

// ---------------------------------------------------------------- the hailing side

void SendDirectHail(const DirectHailTarget& target, const DirectHailSendEffects& effects,
                    net::CancellableSocket& socket, std::stop_token stop) {
    if (!socket.Open()) return;
    // A missing resolve effect is treated like a name that cannot be resolved.
    const std::optional<net::Ipv4Address> address =
        effects.resolve ? effects.resolve(target.host) : std::nullopt;
    if (!address) {
        socket.Close();
        if (!stop.stop_requested() && effects.cannotResolve) effects.cannotResolve();
        return;
    }
    socket.SetReuseAddress();
    if (effects.setNoticeHost) effects.setNoticeHost(target.host);
    // A failed connection does not return here: it goes through the same pause and ends in the
    // NotMonitoring notice, as a failed send does.
    const bool connected = socket.Connect(*address, target.port) == net::IoStatus::Ok;
    if (!Pause(stop, DirectHailPauseMs(target.recordName))) {
        socket.Close();
        return;
    }
    const bool sent = connected && socket.SendAll(DirectHailMessage(target.replyToName)) == net::IoStatus::Ok;
    socket.Shutdown();
    socket.Close();
    // Once a stop is requested the outcome is not reported, even if the hail went out.
    if (stop.stop_requested()) return;
    if (effects.startNotice)
        effects.startNotice(sent ? NoticeCode::DirectHailSent : NoticeCode::NotMonitoring);
}

DirectHailSender::DirectHailSender(DirectHailTarget target, DirectHailSendEffects effects)
    : worker_([this, target = std::move(target), effects = std::move(effects)](std::stop_token stop) {
          // A stop request cancels the socket, so that a blocked connect or send need not run its
          // course. The worker owns target and effects, so the constructor's arguments may go
          // away.
          std::stop_callback cancel(stop, [this] { socket_.Cancel(); });
          SendDirectHail(target, effects, socket_, stop);
      }) {}

std::ostream& operator<<(std::ostream& out, const DirectHail& hail) {
    return out << "\"" << DirectHailShownText(hail.received) << "\" (" << hail.received.size()
               << " bytes) from " << hail.peerAddress;
}

// ---------------------------------------------------------------- the hailed side

void DirectHailQueue::Put(DirectHail hail) {
    {
        std::lock_guard lock(mutex_);
        // Each address has at most one waiting hail, the newest, placed at the back. With room for
        // two and A, B waiting, another hail from A gives B, A; one from C then pushes out B and
        // leaves A, C.
        std::erase_if(hails_, [&hail](const DirectHail& h) { return h.peerAddress == hail.peerAddress; });
        while (!hails_.empty() && hails_.size() >= capacity_) hails_.pop_front();
        // A capacity of 0 keeps nothing.
        if (capacity_ > 0) hails_.push_back(std::move(hail));
    }
    changed_.notify_all();
}

std::optional<DirectHail> DirectHailQueue::Take(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    // The wait fails only when a stop finds the queue empty. Hails still waiting are handed out
    // even after a stop, which is why Prompt tests the token again.
    if (!changed_.wait(lock, stop, [this] { return !hails_.empty(); })) return std::nullopt;
    DirectHail hail = std::move(hails_.front());
    hails_.pop_front();
    return hail;
}

std::size_t DirectHailQueue::Waiting() const {
    std::lock_guard lock(mutex_);
    return hails_.size();
}

DirectHailListener::DirectHailListener(int port, DirectHailListenerEffects effects, int readTimeoutMs)
    : effects_(std::move(effects)),
      readTimeoutMs_(readTimeoutMs),
      prompter_([this](std::stop_token stop) { Prompt(stop); }),
      worker_([this, port](std::stop_token stop) {
          {
              // The inner block ends the callback's life before the socket is closed, so Cancel
              // cannot run during or after Close. The readers are stopped last, once Run can start
              // no more of them.
              std::stop_callback cancel(stop, [this] { listening_.Cancel(); });
              Run(port, stop);
          }
          listening_.Close();
          callers_.StopAll(nullptr);
      }) {}

void DirectHailListener::Prompt(std::stop_token stop) {
    while (const std::optional<DirectHail> hail = waiting_.Take(stop)) {
        if (stop.stop_requested()) break;
        // The effect runs on the prompter's own thread, so one that takes long delays later
        // prompts but neither accepting nor reading.
        if (effects_.hailed) effects_.hailed(hail->received, hail->peerAddress);
    }
}

bool DirectHailListener::WaitForRoom(std::stop_token stop) {
    std::unique_lock lock(roomMutex_);
    // Even after a stop this gives true if there is room, so Run tests the token separately.
    return room_.wait(lock, stop, [this] { return reading_ < DirectHailCallersAtOnce; });
}

void DirectHailListener::CallerDone() {
    {
        std::lock_guard lock(roomMutex_);
        --reading_;
    }
    room_.notify_all();
}

void DirectHailListener::StartReading(std::unique_ptr<Caller> caller, const std::string& peerAddress) {
    {
        std::lock_guard lock(roomMutex_);
        // The count goes up before the worker starts, because a quick reader could otherwise reach
        // CallerDone first and take it below zero.
        ++reading_;
    }
    // The plain pointer stays good when the unique_ptr moves into callers_ below, since the Caller
    // itself does not move.
    Caller* const c = caller.get();
    c->worker = std::make_unique<Worker>([this, c, peerAddress](std::stop_token stop) {
        {
            std::stop_callback cancel(stop, [c] { c->connection.Cancel(); });
            if (stop.stop_requested()) c->connection.Cancel();  // a stop before the callback existed
            std::optional<std::string> text = ReadDirectHail(c->connection, readTimeoutMs_);
            c->connection.Close();
            if (text && !stop.stop_requested()) waiting_.Put({std::move(*text), peerAddress});
        }
        // This stands outside the block so that a place is given back whether the read succeeded,
        // failed or was stopped. Leaving it out on some path would use up the places until
        // WaitForRoom blocked for good.
        CallerDone();
    });
    callers_.Add(std::move(caller));
}

// The listening socket stays open from the first accept to the stop: a caller
// that is being read or answered never keeps the next one out.
void DirectHailListener::Run(int port, std::stop_token stop) {
    const auto setActive = [this](bool active) {
        if (effects_.setActive) effects_.setActive(active);
    };
    // Inactive is reported first and active only once the socket listens, so the early returns
    // below need no report of their own.
    setActive(false);
    // Opening a socket clears an earlier cancel, so the stop is looked at
    // again once it is open; a later stop cancels it.
    if (!listening_.Open()) {
        if (effects_.noSocket) effects_.noSocket();
        return;
    }
    if (stop.stop_requested()) return;
    listening_.SetReuseAddress();
    const std::string local = effects_.localAddress ? effects_.localAddress() : std::string();
    // When localAddress is missing or ParseDotted gives no value, the socket is bound to
    // AnyAddress, that is, to all local interfaces.
    const net::Ipv4Address address = net::ParseDotted(local).value_or(net::AnyAddress);
    if (!listening_.Bind(address, port) || !listening_.Listen(DirectHailBacklog)) return;
    setActive(true);
    while (!stop.stop_requested()) {
        // A caller beyond the bound waits in the listening queue until a
        // read ends (each ends by its deadline).
        if (!WaitForRoom(stop)) break;
        // Each pass gets a new Caller, whose connection Accept fills in. Unless StartReading takes
        // it over, it is destroyed at the end of the pass.
        auto caller = std::make_unique<Caller>();
        net::Ipv4Address peer;
        const net::IoStatus accepted = listening_.Accept(caller->connection, &peer);
        if (accepted == net::IoStatus::Ok && !stop.stop_requested()) {
            caller->connection.SetReuseAddress();
            StartReading(std::move(caller), net::FormatDotted(peer));
        } else if (accepted == net::IoStatus::Failed && !Pause(stop, 100)) {
            break;  // a failing accept is not tried again at once
        } else if (accepted != net::IoStatus::Ok && accepted != net::IoStatus::Failed) {
            break;  // cancelled: stopped
        }
        // The setting is looked at after an accept has returned, so switching it off does not by
        // itself wake a waiting accept. A missing enabled effect counts as switched on.
        if (effects_.enabled && !effects_.enabled()) break;
    }
    setActive(false);
}

}  // namespace chat
