// SPDX-License-Identifier: MIT
#include "chat/transfer/file_receive_loop.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "chat/transfer/file_name.h"
#include "chat/transfer/transfer_format.h"
#include "chat/transfer/transfer_texts.h"

namespace chat::transfer {

namespace {

bool Exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// The temporary file, created here and removed again unless it was renamed
// onto the target.
class PartialFile {
public:
    explicit PartialFile(const std::string& target) {
        for (int attempt = 0; attempt < PartialAttempts; ++attempt) {
            const std::string path = PartialPath(target, attempt);
            // Private: a received file is the user's alone (the umask can
            // only take more away).
            fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd_ >= 0) {
                path_ = path;
                return;
            }
            if (errno != EEXIST) return;
        }
    }
    ~PartialFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;

    bool IsOpen() const { return fd_ >= 0; }

    // Collects chunks and writes them out in large pieces: a write per 8 KiB
    // chunk would cost about as much as the chunk's trip on a fast link.
    bool Write(const char* data, std::size_t length) {
        if (pending_.size() + length > WriteBehind && !Flush()) return false;
        pending_.insert(pending_.end(), data, data + length);
        return true;
    }

    bool Flush() {
        const char* data = pending_.data();
        std::size_t length = pending_.size();
        while (length > 0) {
            const ssize_t n = ::write(fd_, data, length);
            if (n < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            data += n;
            length -= static_cast<std::size_t>(n);
        }
        pending_.clear();
        return true;
    }

    // Writes what is pending and closes the file.
    bool CloseFile() {
        if (fd_ < 0) return true;
        const bool flushed = Flush();
        const bool ok = ::close(fd_) == 0 && flushed;
        fd_ = -1;
        return ok;
    }

    // Renames the complete file onto the target; with `replace` an existing
    // target is replaced, otherwise the rename fails with EEXIST.
    bool RenameOnto(const std::string& target, bool replace) {
        int rc = 0;
        if (replace) {
            rc = ::rename(path_.c_str(), target.c_str());
        } else {
            rc = ::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
            if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
                // A file system without the no-replace rename: look first.
                if (Exists(target)) {
                    errno = EEXIST;
                    return false;
                }
                rc = ::rename(path_.c_str(), target.c_str());
            }
        }
        if (rc != 0) return false;
        path_.clear();
        return true;
    }

private:
    static constexpr std::size_t WriteBehind = 32 * ChunkSize;

    std::string path_;
    int fd_ = -1;
    std::vector<char> pending_ = [] {
        std::vector<char> v;
        v.reserve(WriteBehind);
        return v;
    }();
};

}  // namespace

TransferResult FileReceiveLoop(net::CancellableSocket& socket, const std::string& targetPath,
                               std::uint64_t size, const std::atomic<int>& transferCancelled,
                               const TransferEffects& effects) {
    bool replace = false;
    if (Exists(targetPath)) {
        if (!fx::ConfirmReplace(effects)) return TransferResult::KeptExisting;
        replace = true;
    }
    PartialFile file(targetPath);
    if (!file.IsOpen()) return TransferResult::FileFailed;

    const std::uint64_t count = ChunkCount(size);
    char chunk[ChunkSize];
    int shownPercent = -1;
    for (std::uint64_t index = 1; index <= count; ++index) {
        const std::size_t length = ChunkLength(index, size);
        std::size_t have = 0;
        while (have < length) {
            std::size_t received = 0;
            const net::IoStatus status = socket.Receive(chunk + have, length - have, received);
            if (status == net::IoStatus::Cancelled) return TransferResult::Cancelled;
            if (status != net::IoStatus::Ok) return TransferResult::Broken;
            have += received;
        }
        // Every chunk but the last is acknowledged before it is written, so
        // that the next one travels while this one is written; a write that
        // fails then ends the transfer before the next acknowledgement. The
        // last is acknowledged only once it is written: the sending side
        // takes that acknowledgement for the file's arrival.
        const bool last = index == count;
        if (last && !(file.Write(chunk, length) && file.Flush())) return TransferResult::FileFailed;
        const net::IoStatus acknowledged = socket.SendAll(Acknowledgement);
        if (acknowledged == net::IoStatus::Cancelled) return TransferResult::Cancelled;
        // When the last acknowledgement cannot be sent, the file is still
        // complete; before that, the connection is broken.
        if (acknowledged != net::IoStatus::Ok && !last) return TransferResult::Broken;
        if (!last && !file.Write(chunk, length)) return TransferResult::FileFailed;

        const int percent = ProgressPercent(index, count);
        if (percent != shownPercent) {
            shownPercent = percent;
            fx::SetTitle(effects, ProgressTitle(Side::Receiving, percent));
        }
        if (transferCancelled.load() != 0) return TransferResult::Cancelled;
    }

    if (!file.CloseFile()) return TransferResult::FileFailed;
    if (transferCancelled.load() != 0) return TransferResult::Cancelled;
    if (file.RenameOnto(targetPath, replace)) return TransferResult::Done;
    if (errno != EEXIST) return TransferResult::FileFailed;
    // Someone made a file of the target's name while this one came in.
    if (!fx::ConfirmReplace(effects)) return TransferResult::KeptExisting;
    return file.RenameOnto(targetPath, true) ? TransferResult::Done : TransferResult::FileFailed;
}

}  // namespace chat::transfer
