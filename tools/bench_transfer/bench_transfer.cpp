// SPDX-License-Identifier: MIT
// Throughput of the file connection on 127.0.0.1, beside what the same
// stop-and-wait protocol reaches without anything else, and raw TCP:
//   engine          FileSendLoop -> FileReceiveLoop, file to file
//   no file         the same stop-and-wait exchange on the cancellable socket,
//                   memory only: what the socket layer costs
//   stop-and-wait   8192-byte chunks, 10-byte acknowledgement, memory only,
//                   plain blocking sockets
//   raw TCP         one sender streaming to one reader, memory only
// Prints MB/s (10^6 bytes per second), the best and the median of the runs.
// With --delay-ms the same figures (but "no file") come over the link
// emulator instead of straight over 127.0.0.1; stop-and-wait then moves only
// --sw-mib MiB, as it needs a round trip per chunk. Figures only.
//   bench_transfer [--mib N] [--runs N] [--folder DIR] [--window CHUNKS]
//                  [--delay-ms MS [--rate-mbit MBIT] [--queue-kib KIB] [--sw-mib N]]

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "chat/transfer/file_receive_loop.h"
#include "chat/transfer/file_send_loop.h"
#include "chat/transfer/transfer_format.h"
#include "platform/net/socket.h"
#include "tools/link_emulator/link_emulator.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using chat::transfer::Acknowledgement;
using chat::transfer::ChunkSize;

// Reports the text for the current errno and ends the whole process with status 1. As it never
// returns, callers carry on as if the call had succeeded, and the worker threads use it too in
// place of handing an error back to the thread that joins them.
[[noreturn]] void Fail(const char* what) {
    std::perror(what);
    std::exit(1);
}

// The link every connection goes over: 127.0.0.1 itself, or the emulator.
std::optional<linkemu::LinkSettings> longLink;
// Only Engine reads this: it is the number of chunks handed to FileSendLoop as its window. The
// other measurements have a fixed pattern of their own and ignore it.
std::size_t sendWindow = chat::transfer::DefaultSendWindow;

// Where a sender connects to reach a listener on `port`: the listener
// itself, or a link emulator in front of it (kept until the pair goes).
struct Route {
    // Null on the direct path. When set, it owns the threads that carry the bytes, so the Route
    // has to live as long as the connection made through it.
    std::unique_ptr<linkemu::LinkEmulator> emulator;
    int port = 0;
    explicit Route(int listenerPort) : port(listenerPort) {
        // main fills longLink once, before the first connection is made, so every Route of a
        // program run takes the same path.
        if (!longLink) return;
        // Listen port 0 lets the system pick a free port. The real number is read back below, once
        // the emulator is known to be listening.
        emulator = std::make_unique<linkemu::LinkEmulator>(*longLink, 0, listenerPort);
        if (!emulator->Listening()) Fail("emulator");
        port = emulator->Port();
    }
};

// ---------------------------------------------------------------- plain sockets

struct PlainPair {
    // Held by pointer because the listener's port is known only partway through the constructor.
    std::unique_ptr<Route> route;
    int sender = -1, receiver = -1;
    // Connects a sender to a receiver on one thread. This works because a TCP connect completes as
    // soon as the listening side's backlog takes it, before anyone calls accept. With the emulator
    // in between, connect reaches the emulator's own listener and accept then waits for the
    // emulator's onward connection.
    PlainPair() {
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sin{};
        sin.sin_family = AF_INET;
        sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port in the zeroed address is 0, so bind picks a free one and getsockname writes it
        // back into the same structure.
        socklen_t length = sizeof sin;
        if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&sin), sizeof sin) != 0 ||
            ::listen(listener, 1) != 0 ||
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&sin), &length) != 0)
            Fail("listen");
        route = std::make_unique<Route>(ntohs(sin.sin_port));
        // The address is reused for the connect. Only the port changes, and only when an emulator
        // stands in front of the listener.
        sin.sin_port = htons(static_cast<std::uint16_t>(route->port));
        sender = ::socket(AF_INET, SOCK_STREAM, 0);
        if (sender < 0 || ::connect(sender, reinterpret_cast<sockaddr*>(&sin), sizeof sin) != 0)
            Fail("connect");
        receiver = ::accept(listener, nullptr, nullptr);
        if (receiver < 0) Fail("accept");
        ::close(listener);
    }
    // Both ends are closed before the emulator between them is torn down.
    ~PlainPair() {
        ::close(sender);
        ::close(receiver);
        route.reset();
    }
};

// send may accept only part of the data, so the loop moves on by what was taken until nothing is
// left. MSG_NOSIGNAL turns a closed peer into an error return; without it SIGPIPE would end the
// program.
bool SendAll(int fd, const char* data, std::size_t length) {
    while (length > 0) {
        const ssize_t n = ::send(fd, data, length, MSG_NOSIGNAL);
        if (n <= 0) return false;
        data += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

// TCP keeps no message boundaries, so one chunk can arrive in several pieces. A return of 0 from
// recv means the peer closed before the full length came, which counts as failure here.
bool ReceiveAll(int fd, char* data, std::size_t length) {
    while (length > 0) {
        const ssize_t n = ::recv(fd, data, length, 0);
        if (n <= 0) return false;
        data += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

// Has one chunk in flight at a time, so every chunk costs a full round trip. With 8192-byte
// chunks, 2 MiB is 256 round trips: at 50 ms each way that alone is 25.6 s, which is why main uses
// a smaller size over the emulated link.
double MinimalStopAndWait(std::uint64_t size) {
    PlainPair pair;
    // The connection already stands, so its set-up is not part of the figure.
    const auto start = Clock::now();
    std::thread receiving([&] {
        char chunk[ChunkSize];
        for (std::uint64_t done = 0; done < size;) {
            // Both sides work out the chunk length from the same total, so no length is sent. For
            // 20000 bytes the chunks are 8192, 8192 and 3616.
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(ChunkSize, size - done));
            if (!ReceiveAll(pair.receiver, chunk, n)) Fail("receive chunk");
            if (!SendAll(pair.receiver, Acknowledgement.data(), Acknowledgement.size())) Fail("send ack");
            done += n;
        }
    });
    std::vector<char> chunk(ChunkSize, 'x');
    char ack[16];
    for (std::uint64_t done = 0; done < size;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(ChunkSize, size - done));
        if (!SendAll(pair.sender, chunk.data(), n)) Fail("send chunk");
        // Waiting here before the next chunk is what makes this stop-and-wait. Only the number of
        // bytes is awaited; their content is not compared.
        if (!ReceiveAll(pair.sender, ack, Acknowledgement.size())) Fail("receive ack");
        done += n;
    }
    receiving.join();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Nothing is acknowledged, so the sender can finish while data is still in socket buffers. The
// time is therefore taken after the reader has counted every byte and been joined.
double RawStream(std::uint64_t size) {
    PlainPair pair;
    const auto start = Clock::now();
    std::thread receiving([&] {
        std::vector<char> buffer(1 << 16);
        for (std::uint64_t done = 0; done < size;) {
            // Any amount is accepted, as only the running total matters; reads need not line up
            // with the sender's 64 KiB pieces.
            const ssize_t n = ::recv(pair.receiver, buffer.data(), buffer.size(), 0);
            if (n <= 0) Fail("receive stream");
            done += static_cast<std::uint64_t>(n);
        }
    });
    std::vector<char> buffer(1 << 16, 'x');
    for (std::uint64_t done = 0; done < size;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), size - done));
        if (!SendAll(pair.sender, buffer.data(), n)) Fail("send stream");
        done += n;
    }
    receiving.join();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// ---------------------------------------------------------------- the engine

// The stop-and-wait loop on the cancellable socket, without the file: what
// the socket layer costs beside plain blocking calls.
double CancellableStopAndWait(std::uint64_t size) {
    net::CancellableSocket listener, sending, receiving;
    if (!listener.Open() || !listener.Bind(net::LoopbackAddress, 0) || !listener.Listen(1)) Fail("listen");
    if (!sending.Open() || sending.Connect(net::LoopbackAddress, listener.LocalPort()) != net::IoStatus::Ok)
        Fail("connect");
    if (listener.Accept(receiving, nullptr) != net::IoStatus::Ok) Fail("accept");
    const auto start = Clock::now();
    std::thread receiver([&] {
        char chunk[ChunkSize];
        for (std::uint64_t done = 0; done < size;) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(ChunkSize, size - done));
            // Receive may deliver less than asked for and reports the amount in got, so the chunk
            // is gathered piece by piece before it is acknowledged.
            for (std::size_t have = 0; have < n;) {
                std::size_t got = 0;
                if (receiving.Receive(chunk + have, n - have, got) != net::IoStatus::Ok)
                    Fail("receive chunk");
                have += got;
            }
            if (receiving.SendAll(Acknowledgement) != net::IoStatus::Ok) Fail("send ack");
            done += n;
        }
    });
    std::vector<char> chunk(ChunkSize, 'x');
    char ack[16];
    for (std::uint64_t done = 0; done < size;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(ChunkSize, size - done));
        if (sending.SendAll(std::string_view(chunk.data(), n)) != net::IoStatus::Ok) Fail("send chunk");
        for (std::size_t have = 0; have < Acknowledgement.size();) {
            std::size_t got = 0;
            if (sending.Receive(ack + have, Acknowledgement.size() - have, got) != net::IoStatus::Ok)
                Fail("receive ack");
            have += got;
        }
        done += n;
    }
    receiver.join();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Times one transfer from file to file. The sender gets its own thread and the receiver runs on
// the calling one, and the clock stops only when both loops have returned Done.
double Engine(const std::string& source, const std::string& target, std::uint64_t size) {
    net::CancellableSocket listener, sending, receiving;
    if (!listener.Open() || !listener.SetReuseAddress() || !listener.Bind(net::LoopbackAddress, 0) ||
        !listener.Listen(1))
        Fail("engine listen");
    // Declared after the sockets, so it is destroyed before them.
    const Route route(listener.LocalPort());
    if (!sending.Open() || sending.Connect(net::LoopbackAddress, route.port) != net::IoStatus::Ok)
        Fail("engine connect");
    if (listener.Accept(receiving, nullptr) != net::IoStatus::Ok) Fail("engine accept");
    // Stays 0 throughout: both loops take it, but nothing here cancels a transfer.
    std::atomic<int> cancelled{0};
    const chat::transfer::TransferEffects effects;  // no window: titles go nowhere
    const auto start = Clock::now();
    std::thread sender([&] {
        if (chat::transfer::FileSendLoop(sending, source, size, cancelled, effects, sendWindow) !=
            chat::transfer::TransferResult::Done)
            Fail("engine send");
    });
    if (chat::transfer::FileReceiveLoop(receiving, target, size, cancelled, effects) !=
        chat::transfer::TransferResult::Done)
        Fail("engine receive");
    sender.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    sending.Close();
    receiving.Close();
    // Outside the timed span. Each run thus begins without a target file left by the one before.
    fs::remove(target);
    return seconds;
}

// Takes the times by value, so sorting leaves the caller's vector in run order. The shortest time
// gives the best speed; with an even number of runs the median is the slower of the middle two.
// For example, 256 MiB is 268.4 MB, so 0.5 s prints as 536.9 MB/s. The vector must not be empty.
void Report(const char* name, std::uint64_t size, std::vector<double> seconds) {
    std::sort(seconds.begin(), seconds.end());
    const double mb = static_cast<double>(size) / 1e6;
    std::printf("%-14s best %9.1f MB/s   median %9.1f MB/s   (%zu runs)\n", name, mb / seconds.front(),
                mb / seconds[seconds.size() / 2], seconds.size());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t mib = 256;
    std::uint64_t stopAndWaitMib = 2;
    int runs = 5;
    fs::path folder = fs::temp_directory_path();
    linkemu::LinkSettings link;
    bool emulated = false;
    // Options come in name and value pairs. A last name without a value is ignored, and an unknown
    // name is skipped along with its value.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const char* value = argv[i + 1];
        if (option == "--mib") {
            mib = std::strtoull(value, nullptr, 10);
        } else if (option == "--runs") {
            // At least one run, since Report and the medians below read an element of each vector.
            runs = std::max(1, std::atoi(value));
        } else if (option == "--folder") {
            folder = value;
        } else if (option == "--window") {
            sendWindow = static_cast<std::size_t>(std::max(1, std::atoi(value)));
        } else if (option == "--delay-ms") {
            // Goes through microseconds so that fractions of a millisecond count: 0.5 becomes 500.
            link.delay = std::chrono::microseconds(static_cast<long long>(std::atof(value) * 1000));
            emulated = true;
        } else if (option == "--rate-mbit") {
            link.bitsPerSecond = std::atof(value) * 1e6;
        } else if (option == "--queue-kib") {
            // Never 0: the emulator reads only while fewer bytes than this are queued, so an empty
            // limit would let nothing through.
            link.queueBytes = static_cast<std::size_t>(std::max(1LL, std::atoll(value))) * 1024;
        } else if (option == "--sw-mib") {
            stopAndWaitMib = std::max<std::uint64_t>(1, std::strtoull(value, nullptr, 10));
        }
    }
    // Only --delay-ms selects the emulator, even with a value of 0. The rate and queue options
    // have no effect without it.
    if (emulated) longLink = link;
    const std::uint64_t size = mib * 1024 * 1024;
    // The process id keeps the files of benchmarks running at the same time apart.
    const fs::path work = folder / ("bench-transfer-" + std::to_string(::getpid()));
    fs::create_directories(work);
    const std::string source = (work / "source").string();
    {
        // The enclosing block closes the stream, so the whole source is written out before the
        // first transfer opens it.
        std::ofstream out(source, std::ios::binary);
        // A fixed seed gives the same file content on every program run.
        std::mt19937_64 engine(1);
        std::vector<std::uint64_t> block(1 << 16);
        // One block is 65536 words of 8 bytes, or 512 KiB, so each MiB takes two passes.
        for (std::uint64_t written = 0; written < size; written += block.size() * 8) {
            for (auto& word : block) word = engine();
            const std::uint64_t n = std::min<std::uint64_t>(block.size() * 8, size - written);
            out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(n));
        }
    }
    std::vector<double> engine, cancellable, minimal, raw;
    if (longLink) {
        std::printf(
            "file connection over the link emulator (%.1f ms each way, %.0f Mbit/s, queue %zu KiB), "
            "%llu MiB (stop-and-wait %llu MiB), window %zu chunks, %d runs each\n",
            std::chrono::duration<double, std::milli>(link.delay).count(), link.bitsPerSecond / 1e6,
            link.queueBytes / 1024, static_cast<unsigned long long>(mib),
            static_cast<unsigned long long>(stopAndWaitMib), sendWindow, runs);
        const std::uint64_t stopAndWaitSize = stopAndWaitMib * 1024 * 1024;
        // Each pass runs every measurement once, so a slow change in machine load touches all of
        // them rather than just one.
        for (int run = 0; run < runs; ++run) {
            engine.push_back(Engine(source, (work / "target").string(), size));
            minimal.push_back(MinimalStopAndWait(stopAndWaitSize));
            raw.push_back(RawStream(size));
        }
        Report("engine", size, engine);
        Report("stop-and-wait", stopAndWaitSize, minimal);
        Report("raw TCP", size, raw);
        // Sorted again here because Report sorted only its own copies.
        std::sort(engine.begin(), engine.end());
        std::sort(raw.begin(), raw.end());
        // Both moved the same number of bytes, so the inverse ratio of times is the ratio of
        // speeds: raw 2.0 s against engine 2.5 s prints 0.80. Stop-and-wait is left out, as its
        // size differs.
        std::printf("engine / raw TCP (medians): %.2f\n", raw[raw.size() / 2] / engine[engine.size() / 2]);
    } else {
        std::printf("file connection over 127.0.0.1, %llu MiB, window %zu chunks, %d runs each\n",
                    static_cast<unsigned long long>(mib), sendWindow, runs);
        for (int run = 0; run < runs; ++run) {
            engine.push_back(Engine(source, (work / "target").string(), size));
            cancellable.push_back(CancellableStopAndWait(size));
            minimal.push_back(MinimalStopAndWait(size));
            raw.push_back(RawStream(size));
        }
        Report("engine", size, engine);
        Report("no file", size, cancellable);
        Report("stop-and-wait", size, minimal);
        Report("raw TCP", size, raw);
        std::sort(engine.begin(), engine.end());
        std::sort(minimal.begin(), minimal.end());
        // Above 1 means the engine was faster than the plain exchange, file access included.
        std::printf("engine / stop-and-wait (medians): %.2f\n",
                    minimal[minimal.size() / 2] / engine[engine.size() / 2]);
    }
    fs::remove_all(work);
    return 0;
}
