// SPDX-License-Identifier: MIT
#include "tools/link_emulator/link_emulator.h"

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

namespace linkemu {

using Clock = LinkTiming::Clock;

LinkTiming::Times LinkTiming::Take(std::size_t bytes, Clock::time_point now) {
    Clock::time_point departs = std::max(now, lastDeparture_);
    if (settings_.bitsPerSecond > 0) {
        const double seconds = static_cast<double>(bytes) * 8.0 / settings_.bitsPerSecond;
        departs += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    }
    lastDeparture_ = departs;
    return {departs, departs + settings_.delay};
}

namespace {

// Bytes one direction holds at most: its queue, and what the link carries
// while the delay lasts (a fixed amount when the rate has no limit).
std::size_t HeldAtMost(const LinkSettings& s) {
    constexpr double Unlimited = 64.0 * 1024 * 1024;
    const double seconds = std::chrono::duration<double>(s.delay).count();
    const double onTheWire = s.bitsPerSecond > 0 ? s.bitsPerSecond / 8.0 * seconds : Unlimited;
    return s.queueBytes + static_cast<std::size_t>(onTheWire);
}

// One direction: a reader takes bytes from `from` while the queue has room,
// a writer hands each piece to `to` once its arrival time has come.
class Direction {
public:
    Direction(net::CancellableSocket& from, net::CancellableSocket& to, const LinkSettings& settings)
        : from_(from), to_(to), settings_(settings), timing_(settings), heldAtMost_(HeldAtMost(settings)) {}

    void Start() {
        reader_ = std::jthread([this](std::stop_token stop) { Read(stop); });
        writer_ = std::jthread([this](std::stop_token stop) { Write(stop); });
    }

private:
    struct Piece {
        std::string bytes;  // empty: the sender closed (or its connection failed)
        Clock::time_point departs, arrives;
    };
    static constexpr std::size_t ReadSize = 16 * 1024;

    // Waits until the queue in front of the rate limit, and all that is
    // held, leave room for one more read. False when stopping.
    bool WaitForRoom(std::unique_lock<std::mutex>& lock, std::stop_token stop) {
        for (;;) {
            if (stop.stop_requested() || broken_) return false;
            const Clock::time_point now = Clock::now();
            std::size_t queued = 0;
            std::size_t held = 0;
            Clock::time_point next = Clock::time_point::max();
            for (const Piece& p : pieces_) {
                held += p.bytes.size();
                if (p.departs > now) {
                    queued += p.bytes.size();
                    next = std::min(next, p.departs);
                }
            }
            if (queued < settings_.queueBytes && held < heldAtMost_) return true;
            if (queued >= settings_.queueBytes) {
                changed_.wait_until(lock, stop, next, [] { return false; });
            } else {
                const std::uint64_t seen = delivered_;
                changed_.wait(lock, stop, [&] { return broken_ || delivered_ != seen; });
            }
        }
    }

    void Read(std::stop_token stop) {
        std::vector<char> buffer(ReadSize);
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                if (!WaitForRoom(lock, stop)) return;
            }
            std::size_t got = 0;
            const net::IoStatus status = from_.Receive(buffer.data(), buffer.size(), got);
            std::lock_guard lock(mutex_);
            const LinkTiming::Times times = timing_.Take(status == net::IoStatus::Ok ? got : 0, Clock::now());
            if (status != net::IoStatus::Ok) {
                pieces_.push_back({std::string(), times.departs, times.arrives});
                changed_.notify_all();
                return;
            }
            pieces_.push_back({std::string(buffer.data(), got), times.departs, times.arrives});
            changed_.notify_all();
        }
    }

    void Write(std::stop_token stop) {
        for (;;) {
            Piece piece;
            {
                std::unique_lock lock(mutex_);
                if (!changed_.wait(lock, stop, [&] { return !pieces_.empty(); })) return;
                const Clock::time_point arrives = pieces_.front().arrives;
                changed_.wait_until(lock, stop, arrives, [] { return false; });
                if (stop.stop_requested()) return;
                piece = std::move(pieces_.front());
                pieces_.pop_front();
                ++delivered_;
                changed_.notify_all();
            }
            if (piece.bytes.empty() || to_.SendAll(piece.bytes) != net::IoStatus::Ok) {
                // The close has come through, or the receiver is gone: both
                // ends learn it, and the reader stops.
                {
                    std::lock_guard lock(mutex_);
                    broken_ = true;
                    changed_.notify_all();
                }
                to_.Shutdown();
                from_.Shutdown();
                return;
            }
        }
    }

    net::CancellableSocket& from_;
    net::CancellableSocket& to_;
    LinkSettings settings_;
    LinkTiming timing_;
    std::size_t heldAtMost_;
    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::deque<Piece> pieces_;
    bool broken_ = false;
    std::uint64_t delivered_ = 0;   // pieces taken by the writer so far
    std::jthread reader_, writer_;  // last: stopped and joined first
};

}  // namespace

class LinkEmulator::Connection {
public:
    explicit Connection(const LinkSettings& settings)
        : toTarget_(client_, target_, settings), toClient_(target_, client_, settings) {}
    ~Connection() {
        // Wakes the threads blocked on the sockets; the directions' own
        // destructors then stop and join them.
        client_.Cancel();
        target_.Cancel();
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    net::CancellableSocket& Client() { return client_; }
    bool ConnectTarget(int port) {
        return target_.Open() && target_.Connect(net::LoopbackAddress, port) == net::IoStatus::Ok;
    }
    void Start() {
        toTarget_.Start();
        toClient_.Start();
    }

private:
    net::CancellableSocket client_, target_;  // first: they outlive the threads
    Direction toTarget_, toClient_;
};

LinkEmulator::LinkEmulator(const LinkSettings& settings, int listenPort, int targetPort)
    : settings_(settings), targetPort_(targetPort) {
    if (!listener_.Open() || !listener_.SetReuseAddress() ||
        !listener_.Bind(net::LoopbackAddress, listenPort) || !listener_.Listen(16))
        return;
    port_ = listener_.LocalPort();
    acceptor_ = std::jthread([this](std::stop_token stop) { AcceptLoop(stop); });
}

LinkEmulator::~LinkEmulator() {
    if (acceptor_.joinable()) {
        acceptor_.request_stop();
        acceptor_.join();
    }
    std::lock_guard lock(mutex_);
    connections_.clear();
}

void LinkEmulator::AcceptLoop(std::stop_token stop) {
    std::stop_callback cancel(stop, [this] { listener_.Cancel(); });
    while (!stop.stop_requested()) {
        auto connection = std::make_unique<Connection>(settings_);
        const net::IoStatus status = listener_.Accept(connection->Client(), nullptr);
        if (status == net::IoStatus::Cancelled) return;
        if (status != net::IoStatus::Ok) continue;
        // A target that does not answer: the client sees its connection close.
        if (!connection->ConnectTarget(targetPort_)) continue;
        connection->Start();
        std::lock_guard lock(mutex_);
        connections_.push_back(std::move(connection));
    }
}

}  // namespace linkemu
