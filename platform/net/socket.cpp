// SPDX-License-Identifier: MIT
#include "platform/net/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ostream>

namespace net {

namespace {

// Wraps an IPv4 TCP socket whose blocking calls another thread can end. Each such call registers
// through Use, then waits in poll on the socket and a wake-up descriptor, or blocks in the kernel
// once connected. Cancel and Close set the flag, write to the wake-up descriptor and shut a
// connection down, which ends both kinds of wait. Close then waits for the registered calls to
// leave before it frees the descriptor. After a cancel the socket refuses further blocking calls
// until it is closed and opened again.
bool Retryable(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

// Port and address go from host to network order. The cast would wrap a port above 65535, so the
// callers check the range first.
sockaddr_in SocketAddress(Ipv4Address address, int port) {
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_port = htons(static_cast<std::uint16_t>(port));
    sin.sin_addr.s_addr = htonl(address.value);
    return sin;
}

}  // namespace

// Marks a thread as inside a blocking call on the descriptor, so that Close
// waits for it to leave before the descriptor is freed.
class CancellableSocket::Use {
public:
    // Takes the descriptors and the connected state in one step under the lock. Since Close sets
    // the cancelled flag before it waits, no new call can join while it waits for the old ones.
    explicit Use(CancellableSocket& socket) : socket_(socket) {
        std::lock_guard lock(socket.mutex_);
        if (socket.fd_ < 0) {
            status_ = IoStatus::Closed;
            errno = EBADF;
            return;
        }
        if (socket.cancelled_) {
            status_ = IoStatus::Cancelled;
            return;
        }
        ++socket.users_;
        fd_ = socket.fd_;
        wake_ = socket.wake_;
        connected_ = socket.connected_;
        status_ = IoStatus::Ok;
    }
    ~Use() {
        // Only a use that was admitted was counted, so a refused one must not lower the count.
        if (status_ != IoStatus::Ok) return;
        std::lock_guard lock(socket_.mutex_);
        if (--socket_.users_ == 0) socket_.idle_.notify_all();
    }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

    IoStatus Status() const { return status_; }
    int Fd() const { return fd_; }
    int Wake() const { return wake_; }
    bool Connected() const { return connected_; }

private:
    CancellableSocket& socket_;
    IoStatus status_ = IoStatus::Closed;
    int fd_ = -1;
    int wake_ = -1;
    bool connected_ = false;
};

// The wake-up descriptor outlives each single connection and is freed only here, after Close has
// seen the last call leave.
CancellableSocket::~CancellableSocket() {
    Close();
    if (wake_ >= 0) ::close(wake_);
}

bool CancellableSocket::EnsureWakeLocked() {
    if (wake_ < 0) wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    return wake_ >= 0;
}

// Expects lifecycle_ and the mutex to be held. The wait releases the mutex so that leaving calls
// can count themselves out; lifecycle_ meanwhile keeps another Open, Adopt or Close from stepping
// in.
void CancellableSocket::CloseLocked(std::unique_lock<std::mutex>& lock) {
    if (fd_ < 0) return;
    cancelled_ = true;
    const std::uint64_t one = 1;
    if (::write(wake_, &one, sizeof one) < 0) {
        // The counter cannot overflow with one write per close; nothing to do.
    }
    // A call blocked in the kernel on a connection wakes only this way.
    if (connected_) ::shutdown(fd_, SHUT_RDWR);
    idle_.wait(lock, [this] { return users_ == 0; });
    ::close(fd_);
    fd_ = -1;
    connected_ = false;
    // One read resets the counter even if a cancel and this close both wrote to it. A count left
    // over would cancel the first wait of the next connection.
    std::uint64_t drained = 0;
    if (::read(wake_, &drained, sizeof drained) < 0) {
        // Already empty.
    }
    cancelled_ = false;
}

// Closes the present connection first, so a failure further down leaves this object closed. The
// descriptor passed in is taken over only on success; otherwise it still belongs to the caller.
bool CancellableSocket::Adopt(int fd) {
    std::lock_guard life(lifecycle_);
    std::unique_lock lock(mutex_);
    CloseLocked(lock);
    if (!EnsureWakeLocked()) return false;
    const int flags = ::fcntl(fd, F_GETFL);
    // Back to blocking mode, because Receive and SendAll without a time-out rely on the kernel to
    // block.
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) return false;
    fd_ = fd;
    cancelled_ = false;
    connected_ = true;
    return true;
}

void CancellableSocket::MarkConnected(int fd) {
    std::lock_guard lock(mutex_);
    if (fd_ != fd) return;
    const int flags = ::fcntl(fd, F_GETFL);
    // If the mode cannot be changed, connected_ stays false and the calls go on waiting through
    // poll, which suits a non-blocking descriptor.
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) return;
    connected_ = true;
    // A cancel that came while the connection was being made shuts it down.
    if (cancelled_) ::shutdown(fd, SHUT_RDWR);
}

bool CancellableSocket::Open() {
    std::lock_guard life(lifecycle_);
    std::unique_lock lock(mutex_);
    CloseLocked(lock);
    if (!EnsureWakeLocked()) return false;
    // Non-blocking from the start, so that Connect can wait in poll, where a cancel reaches it.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    fd_ = fd;
    cancelled_ = false;
    connected_ = false;
    return true;
}

bool CancellableSocket::IsOpen() const {
    std::lock_guard lock(mutex_);
    return fd_ >= 0;
}

void CancellableSocket::Close() {
    std::lock_guard life(lifecycle_);
    std::unique_lock lock(mutex_);
    CloseLocked(lock);
}

// Does not wait for the blocked calls and leaves the descriptor open; freeing it is left to Close.
void CancellableSocket::Cancel() {
    std::lock_guard lock(mutex_);
    // A second cancel does nothing, so the counter gets at most one write from here for each open
    // socket.
    if (fd_ < 0 || cancelled_) return;
    cancelled_ = true;
    const std::uint64_t one = 1;
    if (::write(wake_, &one, sizeof one) < 0) {
        // See CloseLocked.
    }
    if (connected_) ::shutdown(fd_, SHUT_RDWR);
}

// The short, non-blocking calls below run under the lock, which Close also
// holds while it frees the descriptor.

void CancellableSocket::Shutdown() {
    // Leaves the cancelled flag alone, so a blocked Receive reports the end of the connection as
    // Closed, not as Cancelled.
    std::lock_guard lock(mutex_);
    if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

bool CancellableSocket::SetReuseAddress() {
    std::lock_guard lock(mutex_);
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    const int one = 1;
    return ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) == 0;
}

bool CancellableSocket::Bind(Ipv4Address address, int port) {
    if (port < 0 || port > 65535) {
        errno = EINVAL;
        return false;
    }
    std::lock_guard lock(mutex_);
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    const sockaddr_in sin = SocketAddress(address, port);
    return ::bind(fd_, reinterpret_cast<const sockaddr*>(&sin), sizeof sin) == 0;
}

bool CancellableSocket::Listen(int backlog) {
    std::lock_guard lock(mutex_);
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    return ::listen(fd_, backlog) == 0;
}

// Gives the port the system chose after a bind to port 0. Zero stands for a closed socket or a
// failed query.
int CancellableSocket::LocalPort() const {
    std::lock_guard lock(mutex_);
    if (fd_ < 0) return 0;
    sockaddr_in sin{};
    socklen_t length = sizeof sin;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&sin), &length) != 0 || sin.sin_family != AF_INET)
        return 0;
    return ntohs(sin.sin_port);
}

// Waits for the events or a cancel. A negative time-out waits without end, and zero looks just
// once.
IoStatus CancellableSocket::WaitFor(int fd, int wake, short events, int timeoutMs, short* revents) {
    pollfd fds[2] = {{fd, events, 0}, {wake, POLLIN, 0}};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int wait = -1;
        if (timeoutMs >= 0) {
            // Counts again from the fixed deadline after an interruption: of 5000 ms, a signal
            // after 2000 leaves 3000, so signals cannot stretch the wait. The max keeps a passed
            // deadline at 0, since poll takes a negative value as endless.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            wait = static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
        }
        const int ready = ::poll(fds, 2, wait);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return IoStatus::Failed;
        }
        if (ready == 0) return IoStatus::TimedOut;
        // A cancel wins over data that happens to be ready at the same time.
        if (fds[1].revents != 0) return IoStatus::Cancelled;
        // Errors and hang-ups count as ready: the call that follows reports them.
        if (fds[0].revents != 0) {
            if (revents != nullptr) *revents = fds[0].revents;
            return IoStatus::Ok;
        }
    }
}

IoStatus CancellableSocket::Accept(CancellableSocket& into, Ipv4Address* peer) {
    // Adopting into itself would hang: Adopt closes the old descriptor and waits for its users to
    // leave, and this call would be one of them.
    if (&into == this) {
        errno = EINVAL;
        return IoStatus::Failed;
    }
    Use use(*this);
    if (use.Status() != IoStatus::Ok) return use.Status();
    for (;;) {
        // The wait is only a hint. The connection may be gone by the time accept4 runs, which is
        // why a retryable error comes back here.
        const IoStatus ready = WaitFor(use.Fd(), use.Wake(), POLLIN);
        if (ready != IoStatus::Ok) return ready;
        sockaddr_in sin{};
        socklen_t length = sizeof sin;
        const int fd =
            ::accept4(use.Fd(), reinterpret_cast<sockaddr*>(&sin), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            // A connection that went away before it was taken, or a network
            // error already pending on it: wait for the next one.
            if (Retryable(errno) || errno == ECONNABORTED || errno == EPROTO || errno == ENETDOWN ||
                errno == EHOSTUNREACH || errno == ENETUNREACH || errno == ENONET || errno == EHOSTDOWN)
                continue;
            return IoStatus::Failed;
        }
        if (peer != nullptr) *peer = Ipv4Address{ntohl(sin.sin_addr.s_addr)};
        if (!into.Adopt(fd)) {
            // Adopt did not take the descriptor, so it is closed here; errno is kept because close
            // may overwrite it.
            const int error = errno;
            ::close(fd);
            errno = error;
            return IoStatus::Failed;
        }
        return IoStatus::Ok;
    }
}

// Needs an open socket. A time-out or a cancel returns without closing the descriptor; that is
// left to the caller.
IoStatus CancellableSocket::Connect(Ipv4Address address, int port, int timeoutMs) {
    if (port < 1 || port > 65535) {
        errno = EINVAL;
        return IoStatus::Failed;
    }
    Use use(*this);
    if (use.Status() != IoStatus::Ok) return use.Status();
    const sockaddr_in sin = SocketAddress(address, port);
    if (::connect(use.Fd(), reinterpret_cast<const sockaddr*>(&sin), sizeof sin) == 0) {
        MarkConnected(use.Fd());
        return IoStatus::Ok;
    }
    // The socket is non-blocking: the connection is made in the background
    // while we wait for it together with the wake-up descriptor.
    if (errno != EINPROGRESS && errno != EINTR) return IoStatus::Failed;
    const IoStatus ready = WaitFor(use.Fd(), use.Wake(), POLLOUT, timeoutMs);
    if (ready != IoStatus::Ok) return ready;
    int error = 0;
    socklen_t length = sizeof error;
    // Writable means only that the attempt has ended, well or badly. The pending socket error
    // tells which, and is handed on through errno.
    if (::getsockopt(use.Fd(), SOL_SOCKET, SO_ERROR, &error, &length) != 0) return IoStatus::Failed;
    if (error != 0) {
        errno = error;
        return IoStatus::Failed;
    }
    MarkConnected(use.Fd());
    return IoStatus::Ok;
}

// Asks again under the lock, since the flag may have been set after Use was admitted.
bool CancellableSocket::CancelledNow() const {
    std::lock_guard lock(mutex_);
    return cancelled_;
}

IoStatus CancellableSocket::Receive(char* buffer, std::size_t capacity, std::size_t& received,
                                    int timeoutMs) {
    received = 0;
    if (buffer == nullptr || capacity == 0) {
        errno = EINVAL;
        return IoStatus::Failed;
    }
    Use use(*this);
    if (use.Status() != IoStatus::Ok) return use.Status();
    for (;;) {
        // On a connection without a time-out the call blocks in the kernel; a
        // cancel shuts the connection down, which ends it. A time-out needs
        // the wait in poll().
        const bool blockInKernel = use.Connected() && timeoutMs < 0;
        if (!blockInKernel) {
            const IoStatus ready = WaitFor(use.Fd(), use.Wake(), POLLIN, timeoutMs);
            if (ready != IoStatus::Ok) return ready;
        }
        // MSG_DONTWAIT after the poll keeps the call from blocking if the data is gone by then; it
        // gives EAGAIN and the loop waits again.
        const ssize_t n = ::recv(use.Fd(), buffer, capacity, blockInKernel ? 0 : MSG_DONTWAIT);
        if (n > 0) {
            received = static_cast<std::size_t>(n);
            return IoStatus::Ok;
        }
        const int error = errno;
        // Comes before the test for zero: the shutdown done by a cancel makes recv return 0, which
        // would otherwise pass for the peer closing. Bytes that did arrive are still delivered
        // above.
        if (CancelledNow()) return IoStatus::Cancelled;
        if (n == 0) return IoStatus::Closed;
        if (!Retryable(error)) {
            errno = error;
            return IoStatus::Failed;
        }
    }
}

// Returns Ok only when everything was handed to the kernel. On any other result part of the bytes
// may have gone, and the caller is not told how many. The time-out applies to each wait, not to
// the whole call.
IoStatus CancellableSocket::SendAll(std::string_view bytes, int timeoutMs) {
    Use use(*this);
    if (use.Status() != IoStatus::Ok) return use.Status();
    // Held for the whole message, so the bytes of two senders do not mix. A sender queued here
    // already counts as a user, so Close waits for it too.
    std::lock_guard whole(send_);
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const bool blockInKernel = use.Connected() && timeoutMs < 0;
        if (!blockInKernel) {
            const IoStatus ready = WaitFor(use.Fd(), use.Wake(), POLLOUT, timeoutMs);
            if (ready != IoStatus::Ok) return ready;
        }
        const ssize_t n = ::send(use.Fd(), bytes.data() + sent, bytes.size() - sent,
                                 MSG_NOSIGNAL | (blockInKernel ? 0 : MSG_DONTWAIT));
        if (n > 0) {
            // Of 1000 bytes a send may take 600; the next turn starts at offset 600 with 400 left.
            sent += static_cast<std::size_t>(n);
            // A send cut short by a cancel's shutdown leaves the rest unsent.
            if (sent < bytes.size() && CancelledNow()) return IoStatus::Cancelled;
            continue;
        }
        const int error = errno;
        if (CancelledNow()) return IoStatus::Cancelled;
        if (n < 0 && !Retryable(error)) {
            errno = error;
            return IoStatus::Failed;
        }
    }
    return IoStatus::Ok;
}

// Reading is always watched, sending only on request: a socket with room in its send buffer is
// writable nearly all the time and would end each wait at once.
IoStatus CancellableSocket::WaitReadOrSend(bool wantSend, bool& readable, bool& writable, int timeoutMs) {
    readable = false;
    writable = false;
    Use use(*this);
    if (use.Status() != IoStatus::Ok) return use.Status();
    short revents = 0;
    const short events = static_cast<short>(POLLIN | (wantSend ? POLLOUT : 0));
    const IoStatus ready = WaitFor(use.Fd(), use.Wake(), events, timeoutMs, &revents);
    if (ready != IoStatus::Ok) return ready;
    // Errors and hang-ups show on both sides: the call that follows reports them.
    const short trouble = POLLERR | POLLHUP | POLLNVAL;
    readable = (revents & (POLLIN | POLLRDHUP | trouble)) != 0;
    writable = wantSend && (revents & (POLLOUT | trouble)) != 0;
    return IoStatus::Ok;
}

// Hands over what fits now and never waits for room. Ok with sent at 0 means the buffer is full,
// or that bytes was empty; the caller keeps the rest and can wait with WaitReadOrSend before
// trying again.
IoStatus CancellableSocket::SendAvailable(std::string_view bytes, std::size_t& sent) {
    sent = 0;
    Use use(*this);
    if (use.Status() != IoStatus::Ok) return use.Status();
    if (bytes.empty()) return IoStatus::Ok;
    std::lock_guard whole(send_);
    for (;;) {
        const ssize_t n = ::send(use.Fd(), bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n >= 0) {
            sent = static_cast<std::size_t>(n);
            return IoStatus::Ok;
        }
        const int error = errno;
        // Looked at before the error itself, so a send broken by a cancel's shutdown is reported
        // as Cancelled rather than Failed.
        if (CancelledNow()) return IoStatus::Cancelled;
        if (error == EINTR) continue;
        if (error == EAGAIN || error == EWOULDBLOCK) return IoStatus::Ok;
        errno = error;
        return IoStatus::Failed;
    }
}

std::ostream& operator<<(std::ostream& out, IoStatus status) {
    switch (status) {
        case IoStatus::Ok:
            return out << "Ok";
        case IoStatus::Closed:
            return out << "Closed";
        case IoStatus::Cancelled:
            return out << "Cancelled";
        case IoStatus::Failed:
            return out << "Failed";
        case IoStatus::TimedOut:
            return out << "TimedOut";
    }
    // Reached only by a value outside the enumerators, which is printed as its number.
    return out << "IoStatus(" << static_cast<int>(status) << ")";
}

}  // namespace net
