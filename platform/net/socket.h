// SPDX-License-Identifier: MIT
#pragma once
// A TCP socket whose blocking calls another thread can end.
//
// Accept and Connect wait in poll() together with a wake-up descriptor; once
// connected, Receive and SendAll block in the kernel (one call per chunk, as a
// plain blocking socket), and a cancel shuts the connection down to wake them.
// So Cancel() from any thread makes every call that is waiting, and every
// later one, return Cancelled until the socket is closed. Close() cancels
// first, waits until no other thread is inside a call on the descriptor and
// only then closes it, so a descriptor number is never used after it was freed
// (and possibly reused by an unrelated file). A closed socket may be opened
// again. On Failed, errno tells why. Connect, Receive and SendAll take an
// optional time-out: TimedOut when nothing happened on the socket for that
// long (a negative time-out waits without limit).

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <mutex>
#include <string_view>

#include "platform/net/address.h"

namespace net {

enum class IoStatus {
    Ok,
    Closed,     // the peer closed the connection (Receive), or the socket is not open
    Cancelled,  // Cancel() or Close() was called
    Failed,     // the system call failed; errno tells why
    TimedOut,   // the wait's time-out passed first
};

// The status by name ("TimedOut"), so that a failing test says what it got.
std::ostream& operator<<(std::ostream& out, IoStatus status);

inline constexpr int NoTimeout = -1;

class CancellableSocket {
public:
    CancellableSocket() = default;
    ~CancellableSocket();
    CancellableSocket(const CancellableSocket&) = delete;
    CancellableSocket& operator=(const CancellableSocket&) = delete;

    // A new IPv4 stream socket; a socket still open is closed first.
    bool Open();
    bool IsOpen() const;

    bool SetReuseAddress();
    // port 0..65535 (0: any free port).
    bool Bind(Ipv4Address address, int port);
    bool Listen(int backlog);
    // The port the socket is bound to, 0 when it is not bound.
    int LocalPort() const;

    // Waits for one connection and hands it to `into` (closing whatever `into`
    // held); peer receives the partner's address when not null.
    IoStatus Accept(CancellableSocket& into, Ipv4Address* peer);
    // port 1..65535. Waits until the connection is made or refused.
    IoStatus Connect(Ipv4Address address, int port, int timeoutMs = NoTimeout);
    // Waits for data; Ok with received > 0, or Closed when the peer has closed.
    IoStatus Receive(char* buffer, std::size_t capacity, std::size_t& received, int timeoutMs = NoTimeout);
    // Sends every byte. Concurrent SendAll calls on one socket never
    // interleave: each buffer reaches the wire as one contiguous block.
    IoStatus SendAll(std::string_view bytes, int timeoutMs = NoTimeout);

    // For a sender that keeps reading while it sends: waits until the
    // connection has something to read (data, or the peer's close or an
    // error) or, with `wantSend`, room to send. Ok tells which in
    // `readable` and `writable`.
    IoStatus WaitReadOrSend(bool wantSend, bool& readable, bool& writable, int timeoutMs = NoTimeout);
    // Sends what the connection takes now without waiting: Ok with `sent`
    // from 0 up to the whole buffer. Never interleaves with SendAll.
    IoStatus SendAvailable(std::string_view bytes, std::size_t& sent);

    // shutdown(SHUT_RDWR); harmless on a socket that is not connected.
    void Shutdown();
    void Cancel();
    void Close();

private:
    class Use;
    friend class Use;

    bool EnsureWakeLocked();
    void CloseLocked(std::unique_lock<std::mutex>& lock);
    bool Adopt(int fd);
    // Waits until fd reports `events`, the socket is cancelled or the
    // time-out passes.
    // `revents` receives what poll() reported for fd when not null.
    IoStatus WaitFor(int fd, int wake, short events, int timeoutMs = NoTimeout, short* revents = nullptr);
    bool CancelledNow() const;
    // The socket is connected: later calls block in the kernel.
    void MarkConnected(int fd);

    mutable std::mutex mutex_;
    std::condition_variable idle_;
    int fd_ = -1;
    int wake_ = -1;  // eventfd, readable once cancelled
    int users_ = 0;  // threads inside a call on fd_
    bool cancelled_ = false;
    bool connected_ = false;  // a connection: blocking calls, woken by shutdown

    std::mutex lifecycle_;  // serialises Open / Adopt / Close
    std::mutex send_;       // one whole buffer at a time
};

}  // namespace net
