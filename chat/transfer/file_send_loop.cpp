// SPDX-License-Identifier: MIT
#include "chat/transfer/file_send_loop.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <vector>

#include "chat/transfer/transfer_format.h"
#include "chat/transfer/transfer_texts.h"

namespace chat::transfer {

namespace {

class InputFile {
public:
    explicit InputFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        if (fd_ >= 0) ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
    }
    ~InputFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    bool IsOpen() const { return fd_ >= 0; }

    // The bytes read ahead and not yet taken, reading more when none are
    // left; empty at an error or the end of the file. The file is read in
    // large pieces: a read per 8 KiB chunk would cost about as much as the
    // chunk's trip on a fast link.
    std::string_view Ahead() {
        if (next_ == end_ && !Refill()) return {};
        return std::string_view(ahead_.data() + next_, end_ - next_);
    }
    void Take(std::size_t count) { next_ += std::min(count, end_ - next_); }

private:
    static constexpr std::size_t ReadAhead = 32 * ChunkSize;

    bool Refill() {
        for (;;) {
            const ssize_t n = ::read(fd_, ahead_.data(), ahead_.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            next_ = 0;
            end_ = static_cast<std::size_t>(n);
            return true;
        }
    }

    int fd_;
    std::vector<char> ahead_ = std::vector<char>(ReadAhead);
    std::size_t next_ = 0;
    std::size_t end_ = 0;
};

TransferResult FromStatus(net::IoStatus status) {
    return status == net::IoStatus::Cancelled ? TransferResult::Cancelled : TransferResult::Broken;
}

// The acknowledgements owed for the chunks sent whole, read and checked as
// they come, in reads that never ask for more than is owed.
class Acknowledgements {
public:
    std::uint64_t Received() const { return received_; }

    // Reads what has come for `sentWhole` chunks sent whole, calling
    // `acknowledged` with the count after each acknowledgement. Done when
    // everything read was acknowledgement bytes; Broken for any other byte,
    // or when the connection closes with acknowledgements still owed or
    // sends something when none is owed.
    template <typename OnAcknowledged>
    TransferResult Take(net::CancellableSocket& socket, std::uint64_t sentWhole,
                        OnAcknowledged acknowledged) {
        const std::uint64_t owedChunks = sentWhole - received_;
        const std::size_t partial = Acknowledgement.size() - reader_.Missing();
        const std::uint64_t owed = owedChunks * Acknowledgement.size() - partial;
        char buffer[64 * Acknowledgement.size()];
        // Nothing owed: one byte tells a close from bytes that break the format.
        const std::size_t ask =
            owed == 0 ? 1 : static_cast<std::size_t>(std::min<std::uint64_t>(owed, sizeof buffer));
        std::size_t got = 0;
        const net::IoStatus status = socket.Receive(buffer, ask, got, 0);
        if (status == net::IoStatus::TimedOut) return TransferResult::Done;  // nothing after all
        if (status != net::IoStatus::Ok) return FromStatus(status);
        if (owed == 0) return TransferResult::Broken;
        std::string_view bytes(buffer, got);
        while (!bytes.empty()) {
            const std::size_t piece = std::min(bytes.size(), reader_.Missing());
            switch (reader_.Add(bytes.substr(0, piece))) {
                case AcknowledgementReader::State::Complete:
                    ++received_;
                    reader_.Reset();
                    acknowledged(received_);
                    break;
                case AcknowledgementReader::State::Wrong:
                    return TransferResult::Broken;
                case AcknowledgementReader::State::Incomplete:
                    break;
            }
            bytes.remove_prefix(piece);
        }
        return TransferResult::Done;
    }

private:
    AcknowledgementReader reader_;
    std::uint64_t received_ = 0;
};

// An empty file: the accepting side closes the connection once it has made
// the file; anything it sends instead breaks the format.
TransferResult AwaitClose(net::CancellableSocket& socket) {
    char buffer[Acknowledgement.size()];
    std::size_t received = 0;
    const net::IoStatus status = socket.Receive(buffer, sizeof buffer, received);
    if (status == net::IoStatus::Closed) return TransferResult::Done;
    if (status == net::IoStatus::Cancelled) return TransferResult::Cancelled;
    return TransferResult::Broken;
}

}  // namespace

TransferResult FileSendLoop(net::CancellableSocket& socket, const std::string& path, std::uint64_t size,
                            const std::atomic<int>& transferCancelled, const TransferEffects& effects,
                            std::size_t window) {
    InputFile file(path);
    if (!file.IsOpen()) return TransferResult::FileNotOpened;

    const std::uint64_t count = ChunkCount(size);
    if (count == 0) {
        fx::SetTitle(effects, ProgressTitle(Side::Sending, ProgressPercent(0, 0)));
        return AwaitClose(socket);
    }
    const std::uint64_t inFlight = std::max<std::size_t>(window, 1);
    Acknowledgements acknowledgements;
    std::uint64_t sent = 0;  // bytes handed to the connection
    int shownPercent = -1;
    for (;;) {
        if (transferCancelled.load() != 0) return TransferResult::Cancelled;
        const std::uint64_t acknowledged = acknowledgements.Received();
        if (acknowledged == count) return TransferResult::Done;
        // The window: no byte of a chunk beyond `inFlight` unacknowledged ones.
        const std::uint64_t limit = std::min<std::uint64_t>(size, (acknowledged + inFlight) * ChunkSize);
        bool readable = false;
        bool writable = false;
        const net::IoStatus ready = socket.WaitReadOrSend(sent < limit, readable, writable);
        if (ready != net::IoStatus::Ok) return FromStatus(ready);
        if (readable) {
            const std::uint64_t sentWhole = sent == size ? count : sent / ChunkSize;
            // Each acknowledgement counts on its own, so the progress goes
            // through every percentage as it did one chunk at a time.
            const TransferResult taken = acknowledgements.Take(socket, sentWhole, [&](std::uint64_t done) {
                const int percent = ProgressPercent(done, count);
                if (percent == shownPercent) return;
                shownPercent = percent;
                fx::SetTitle(effects, ProgressTitle(Side::Sending, percent));
            });
            if (taken != TransferResult::Done) return taken;
        }
        if (writable && sent < limit) {
            const std::string_view ahead = file.Ahead();
            if (ahead.empty()) return TransferResult::FileFailed;
            const std::size_t length =
                static_cast<std::size_t>(std::min<std::uint64_t>(ahead.size(), limit - sent));
            std::size_t taken = 0;
            const net::IoStatus status = socket.SendAvailable(ahead.substr(0, length), taken);
            if (status != net::IoStatus::Ok) return FromStatus(status);
            file.Take(taken);
            sent += taken;
        }
    }
}

}  // namespace chat::transfer
