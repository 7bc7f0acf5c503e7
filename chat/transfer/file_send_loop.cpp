// SPDX-License-Identifier: MIT
#include "chat/transfer/file_send_loop.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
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

    // Reads exactly `length` bytes; false at an error or the end of the file.
    // The file is read in large pieces: a read per 8 KiB chunk would cost
    // about as much as the chunk's trip on a fast link.
    bool ReadExactly(char* buffer, std::size_t length) {
        std::size_t have = 0;
        while (have < length) {
            if (next_ == end_ && !Refill()) return false;
            const std::size_t n = std::min(length - have, end_ - next_);
            std::memcpy(buffer + have, ahead_.data() + next_, n);
            next_ += n;
            have += n;
        }
        return true;
    }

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

TransferResult AwaitAcknowledgement(net::CancellableSocket& socket) {
    AcknowledgementReader reader;
    char buffer[Acknowledgement.size()];
    for (;;) {
        std::size_t received = 0;
        const net::IoStatus status = socket.Receive(buffer, reader.Missing(), received);
        if (status != net::IoStatus::Ok) return FromStatus(status);
        switch (reader.Add(std::string_view(buffer, received))) {
            case AcknowledgementReader::State::Complete:
                return TransferResult::Done;
            case AcknowledgementReader::State::Wrong:
                return TransferResult::Broken;
            case AcknowledgementReader::State::Incomplete:
                break;
        }
    }
}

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
                            const std::atomic<int>& transferCancelled, const TransferEffects& effects) {
    InputFile file(path);
    if (!file.IsOpen()) return TransferResult::FileNotOpened;

    const std::uint64_t count = ChunkCount(size);
    if (count == 0) {
        fx::SetTitle(effects, ProgressTitle(Side::Sending, ProgressPercent(0, 0)));
        return AwaitClose(socket);
    }
    char chunk[ChunkSize];
    int shownPercent = -1;
    // The next chunk is read from the file while the acknowledgement of the
    // one before travels, so the file costs no time between the two.
    if (!file.ReadExactly(chunk, ChunkLength(1, size))) return TransferResult::FileFailed;
    for (std::uint64_t index = 1; index <= count; ++index) {
        const net::IoStatus sent = socket.SendAll(std::string_view(chunk, ChunkLength(index, size)));
        if (sent != net::IoStatus::Ok) return FromStatus(sent);

        const int percent = ProgressPercent(index, count);
        if (percent != shownPercent) {
            shownPercent = percent;
            fx::SetTitle(effects, ProgressTitle(Side::Sending, percent));
        }
        if (transferCancelled.load() != 0) return TransferResult::Cancelled;
        if (index < count && !file.ReadExactly(chunk, ChunkLength(index + 1, size)))
            return TransferResult::FileFailed;

        const TransferResult acknowledged = AwaitAcknowledgement(socket);
        if (acknowledged != TransferResult::Done) return acknowledged;
    }
    return TransferResult::Done;
}

}  // namespace chat::transfer
