// SPDX-License-Identifier: MIT
#include "platform/net/socket.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace net {
namespace {

using namespace std::chrono_literals;

// Gives a thread time to reach its blocking call; the tests hold for any
// timing because a cancel stays in force until the socket is closed.
void LetItBlock() { std::this_thread::sleep_for(50ms); }

// Checks a TCP socket whose blocking calls can be ended from another thread, using real
// connections over the loopback. Listeners take a port chosen by the system, and a connected pair
// serves the tests that move data. For cancelling and closing, a table describes how to make
// accept, receive, send and connect block; one routine runs each on a worker thread, ends it from
// outside and lets the test check the socket afterwards. The last test has several threads send
// over one socket and looks for mixed blocks.
int OpenListener(CancellableSocket& listener, int backlog = 1) {
    EXPECT_TRUE(listener.Open());
    EXPECT_TRUE(listener.SetReuseAddress());
    // Port 0 lets the system pick a free port, which is read back below, so tests running side by
    // side do not collide.
    EXPECT_TRUE(listener.Bind(LoopbackAddress, 0));
    EXPECT_TRUE(listener.Listen(backlog));
    const int port = listener.LocalPort();
    EXPECT_GT(port, 0);
    return port;
}

// A connected client and server. One thread is enough to build it, because the system completes
// the connection into the listener's queue and Connect returns before Accept is called.
struct Pair {
    CancellableSocket listener, client, server;
    Ipv4Address peer;
    Pair() {
        const int port = OpenListener(listener);
        EXPECT_TRUE(client.Open());
        EXPECT_EQ(client.Connect(LoopbackAddress, port), IoStatus::Ok);
        EXPECT_EQ(listener.Accept(server, &peer), IoStatus::Ok);
    }
};

// TCP keeps no message borders, so one send may arrive in several pieces and the loop collects
// until there is enough. A close, cancel or failure ends it early with a shorter result, which the
// caller notices by comparing. It can return more than asked if the peer sent more.
std::string ReceiveExactly(CancellableSocket& socket, std::size_t count) {
    std::string got;
    char buffer[4096];
    while (got.size() < count) {
        std::size_t n = 0;
        if (socket.Receive(buffer, sizeof buffer, n) != IoStatus::Ok) break;
        got.append(buffer, n);
    }
    return got;
}

TEST(CancellableSocket, CarriesBytesBothWaysAndSeesThePeerClose) {
    Pair p;
    EXPECT_EQ(p.peer, LoopbackAddress);
    // The length is given because the text holds a zero byte; without it the string would end
    // after "hello".
    const std::string hello("hello\0world", 11);
    EXPECT_EQ(p.client.SendAll(hello), IoStatus::Ok);
    EXPECT_EQ(ReceiveExactly(p.server, hello.size()), hello);
    EXPECT_EQ(p.server.SendAll("back"), IoStatus::Ok);
    EXPECT_EQ(ReceiveExactly(p.client, 4), "back");

    p.server.Close();
    char buffer[16];
    // Starts at a value that cannot be right, so the check below proves that Receive sets the
    // count to 0 on a close.
    std::size_t n = 99;
    EXPECT_EQ(p.client.Receive(buffer, sizeof buffer, n), IoStatus::Closed);
    EXPECT_EQ(n, 0u);
}

TEST(CancellableSocket, BindFailsWhilePortHasAListener) {
    CancellableSocket first, second;
    const int port = OpenListener(first);
    ASSERT_TRUE(second.Open());
    // Address reuse is switched on for both sockets, so this shows that it does not let two
    // listeners share a port.
    ASSERT_TRUE(second.SetReuseAddress());
    EXPECT_FALSE(second.Bind(LoopbackAddress, port));
    EXPECT_EQ(errno, EADDRINUSE);
}

TEST(CancellableSocket, ConnectToAClosedPortFails) {
    int port = 0;
    {
        // The inner scope destroys the listener, which leaves a port number that was valid a
        // moment ago and on which nobody listens.
        CancellableSocket probe;
        port = OpenListener(probe);
    }
    CancellableSocket client;
    ASSERT_TRUE(client.Open());
    EXPECT_EQ(client.Connect(LoopbackAddress, port), IoStatus::Failed);
    EXPECT_EQ(errno, ECONNREFUSED);
}

TEST(CancellableSocket, RejectsPortsOutOfRangeAndCallsOnAClosedSocket) {
    CancellableSocket socket;
    char buffer[4];
    std::size_t n = 0;
    EXPECT_EQ(socket.Receive(buffer, sizeof buffer, n), IoStatus::Closed);
    EXPECT_EQ(socket.SendAll("x"), IoStatus::Closed);
    EXPECT_FALSE(socket.Bind(LoopbackAddress, 0));
    socket.Cancel();  // no effect on a socket that is not open
    socket.Close();
    ASSERT_TRUE(socket.Open());
    EXPECT_FALSE(socket.Bind(LoopbackAddress, 65536));
    EXPECT_FALSE(socket.Bind(LoopbackAddress, -1));
    // Bind takes port 0 as a request for any free port, but a connect needs a real one, so 0 is
    // refused here along with numbers above 65535.
    EXPECT_EQ(socket.Connect(LoopbackAddress, 0), IoStatus::Failed);
    EXPECT_EQ(socket.Connect(LoopbackAddress, 70000), IoStatus::Failed);
}

// Fills the accept queue of a listener with backlog 0 until a connect stays
// pending, so that the next connect to it blocks; `full` tells whether it got there.
std::vector<int> FillAcceptQueue(int port, bool& full) {
    full = false;
    // These descriptors are handed to the caller, who must keep them open while the queue has to
    // stay full and close them afterwards.
    std::vector<int> fillers;
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_port = htons(static_cast<std::uint16_t>(port));
    sin.sin_addr.s_addr = htonl(LoopbackAddress.value);
    for (int i = 0; i < 16; ++i) {
        // Non-blocking, so that connect returns at once and the poll below can tell a finished
        // attempt from a pending one.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        fillers.push_back(fd);
        // Connected at once, so the queue still had room and another filler is needed.
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&sin), sizeof sin) == 0) continue;
        pollfd pfd{fd, POLLOUT, 0};
        if (::poll(&pfd, 1, 300) == 0) {  // still pending: the queue is full
            full = true;
            break;
        }
    }
    return fillers;
}

// One kind of blocking call, set up on its own sockets.
struct Blocked {
    const char* what;
    // Prepares the sockets and gives the socket to cancel and the call to run;
    // false when this machine cannot make the call block.
    std::function<bool(std::shared_ptr<void>& keep, CancellableSocket*& target,
                       std::function<IoStatus()>& call)>
        setUp;
};

// Each entry puts its sockets into shared pointers held both by keep and by the call itself. They
// must outlive the setup, since the worker and the later checks still use them.
std::vector<Blocked> BlockedCalls() {
    return {
        {"accept",
         [](auto& keep, auto*& target, auto& call) {
             auto listener = std::make_shared<CancellableSocket>();
             auto into = std::make_shared<CancellableSocket>();
             OpenListener(*listener);
             // keep holds a single pointer, so both sockets are wrapped in one pair. The shared
             // pointer remembers the real type and destroys them properly although it is stored as
             // void.
             keep = std::make_shared<std::pair<decltype(listener), decltype(into)>>(listener, into);
             target = listener.get();
             call = [listener, into] { return listener->Accept(*into, nullptr); };
             return true;
         }},
        {"receive",
         [](auto& keep, auto*& target, auto& call) {
             auto pair = std::make_shared<Pair>();
             keep = pair;
             target = &pair->server;
             call = [pair] {
                 char buffer[64];
                 std::size_t n = 0;
                 return pair->server.Receive(buffer, sizeof buffer, n);
             };
             return true;
         }},
        {"send to a partner that does not read",
         [](auto& keep, auto*& target, auto& call) {
             auto pair = std::make_shared<Pair>();
             keep = pair;
             target = &pair->client;
             // 64 << 20 is 67108864 bytes, far more than the socket buffers normally take, so the
             // send has to wait for a reader that never comes.
             auto big = std::make_shared<std::string>(64 << 20, 'x');
             call = [pair, big] { return pair->client.SendAll(*big); };
             return true;
         }},
        {"pending connect",
         [](auto& keep, auto*& target, auto& call) {
             struct State {
                 CancellableSocket listener, client;
                 std::vector<int> fillers;
                 int port = 0;
                 // The fillers are bare descriptors that nothing else closes, while the two
                 // sockets clean up after themselves.
                 ~State() {
                     for (int fd : fillers) ::close(fd);
                 }
             };
             auto state = std::make_shared<State>();
             // The smallest queue, so that few fillers are needed before a connect stays pending.
             state->port = OpenListener(state->listener, 0);
             bool full = false;
             state->fillers = FillAcceptQueue(state->port, full);
             EXPECT_TRUE(state->client.Open());
             keep = state;
             target = &state->client;
             call = [state] { return state->client.Connect(LoopbackAddress, state->port); };
             // If the queue never filled up, the connect would succeed instead of blocking, so the
             // caller skips this case.
             return full;
         }},
    };
}

// Blocks each call on a worker thread, ends it from this thread with end(),
// then runs check(call, target) for what must hold afterwards.
void EndEachBlockedCall(
    const std::function<void(CancellableSocket&)>& end,
    const std::function<void(const Blocked&, const std::function<IoStatus()>&, CancellableSocket&)>& check) {
    for (const Blocked& b : BlockedCalls()) {
        std::shared_ptr<void> keep;
        CancellableSocket* target = nullptr;
        std::function<IoStatus()> call;
        if (!b.setUp(keep, target, call)) {
            std::cout << "[ NOTE ] " << b.what << ": cannot be made to block here, not checked\n";
            continue;
        }
        std::atomic<int> result{-1};
        std::atomic<bool> started{false};
        std::thread worker([&] {
            // Raised before the call because a blocked call cannot report anything itself. The
            // pause after the wait covers the gap between the two.
            started = true;
            result = static_cast<int>(call());
        });
        while (!started) std::this_thread::yield();
        LetItBlock();
        end(*target);
        // The worker uses the local variables by reference and may still be inside the socket, so
        // it must be gone before the result is read and the call is possibly run again.
        worker.join();
        EXPECT_EQ(result.load(), static_cast<int>(IoStatus::Cancelled)) << b.what;
        check(b, call, *target);
    }
}

TEST(CancellableSocket, CancelFromAnotherThreadEndsABlockedCall) {
    // The check repeats the call on this thread. If the first call had used up the cancel, the
    // second would block and the test would hang.
    EndEachBlockedCall([](CancellableSocket& s) { s.Cancel(); },
                       [](const Blocked& b, const std::function<IoStatus()>& call, CancellableSocket& s) {
                           EXPECT_TRUE(s.IsOpen()) << b.what;
                           // A cancel stays in force until the socket is closed.
                           EXPECT_EQ(call(), IoStatus::Cancelled) << b.what;
                       });
}

// Close cancels and frees the descriptor only once the worker has left the
// call; ThreadSanitizer and AddressSanitizer runs check that part.
TEST(CancellableSocket, CloseFromAnotherThreadEndsABlockedCall) {
    EndEachBlockedCall([](CancellableSocket& s) { s.Close(); },
                       [](const Blocked& b, const std::function<IoStatus()>&, CancellableSocket& s) {
                           EXPECT_FALSE(s.IsOpen()) << b.what;
                       });
}

TEST(CancellableSocket, ReopensAfterCloseWithoutTheOldCancel) {
    CancellableSocket listener;
    OpenListener(listener);
    // Nothing is blocked yet, so this also shows that a cancel is remembered for a call that
    // starts later.
    listener.Cancel();
    CancellableSocket into;
    EXPECT_EQ(listener.Accept(into, nullptr), IoStatus::Cancelled);
    listener.Close();
    // The second opening may get another port, so the client must use the number returned here.
    const int port = OpenListener(listener);
    CancellableSocket client;
    ASSERT_TRUE(client.Open());
    ASSERT_EQ(client.Connect(LoopbackAddress, port), IoStatus::Ok);
    EXPECT_EQ(listener.Accept(into, nullptr), IoStatus::Ok);
}

// Each of the 4 threads sends 24 blocks of 98304 bytes filled with its own letter, 9437184 bytes
// in all. Blocks this large are likely to go out in several partial writes, which is where another
// thread's data could slip in.
TEST(CancellableSocket, WholeBuffersFromSeveralThreadsNeverInterleave) {
    Pair p;
    constexpr int Threads = 4;
    constexpr int PerThread = 24;
    constexpr std::size_t Size = 96 * 1024;
    std::vector<std::thread> senders;
    for (int t = 0; t < Threads; ++t) {
        // The thread number is copied because the loop changes it while the threads are already
        // running.
        senders.emplace_back([&p, t] {
            const std::string block(Size, static_cast<char>('a' + t));
            for (int i = 0; i < PerThread; ++i) EXPECT_EQ(p.client.SendAll(block), IoStatus::Ok);
        });
    }
    // Reading must go on while the senders run. Joining them first would never end, since they
    // wait for room once the socket buffers are full.
    const std::string all = ReceiveExactly(p.server, Threads * PerThread * Size);
    // Joined before the first ASSERT, which leaves the test on failure; destroying a thread that
    // has not been joined ends the whole program.
    for (auto& s : senders) s.join();
    ASSERT_EQ(all.size(), Threads * PerThread * Size);
    int counts[Threads] = {};
    // The order of the blocks is open, but each slice of one block length must hold a single
    // letter. The first byte names the sender, and its range is checked before it serves as an
    // index into the counts.
    for (std::size_t at = 0; at < all.size(); at += Size) {
        const char c = all[at];
        ASSERT_GE(c, 'a');
        ASSERT_LT(c, 'a' + Threads);
        ASSERT_EQ(all.compare(at, Size, std::string(Size, c)), 0) << "block at " << at << " is mixed";
        ++counts[c - 'a'];
    }
    // Unmixed blocks are not enough: a lost block made up for by a repeated one would show only in
    // these counts.
    for (int count : counts) EXPECT_EQ(count, PerThread);
}

}  // namespace
}  // namespace net
