// SPDX-License-Identifier: MIT
#include "platform/profile/profile_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/files/private_file.h"

namespace profile {
namespace {

// A profile is a few kilobytes; a much larger file is not read (and so never
// rewritten), which keeps a damaged or foreign file from being clobbered.
constexpr qint64 MaxProfileSize = 16 * 1024 * 1024;
// A lock won on a file that another copy replaced is tried again; this many
// tries mean the file keeps changing under us.
constexpr int MaxAttempts = 100000;
// How long a change waits for another process to release the profile's lock
// while that process makes no progress, before it gives up (the caller keeps
// its values and may try again later).
constexpr std::chrono::milliseconds MaxLockWait{2000};
constexpr const char* SaveSuffix = ".save-";

QString QtPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

// nullopt when the file exists but cannot be read; a missing file reads as empty.
std::optional<QByteArray> ReadBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (!file.exists()) return QByteArray();
        return std::nullopt;
    }
    if (file.size() > MaxProfileSize) return std::nullopt;
    QByteArray data = file.read(MaxProfileSize + 1);
    if (data.size() > MaxProfileSize || file.error() != QFileDevice::NoError) return std::nullopt;
    return data;
}

// Where a save writes the new contents before it renames them over the
// profile: "<profile>.save-" and six random characters, beside the profile.
std::string SaveTemplate(const std::string& path) { return path + SaveSuffix + "XXXXXX"; }

// The file a save replaces: the target when the profile's name is a symbolic
// link, so that the link stays.
std::string SaveTarget(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return path;
    std::string target = resolved;
    std::free(resolved);
    return target;
}

// Writes data to a new file (mode 0600: the profile holds addresses and
// sealed passwords) and renames it over the profile. Every write, the flush
// to the disk and the close are checked: on a full disk the profile keeps its
// old contents and the new file is removed.
bool SaveBytes(const std::string& path, const QByteArray& data) {
    const std::string target = SaveTarget(path);
    return files::ReplacePrivateFile(
        target, std::string_view(data.constData(), static_cast<std::size_t>(data.size())),
        SaveTemplate(target));
}

// Threads of this process take turns before they lock the file.
std::mutex& ChangeMutex() {
    static std::mutex mutex;
    return mutex;
}

// What the profile's name leads to now: a save by another copy replaces the
// file, so a change here means that copy made progress.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};
std::optional<FileIdentity> IdentityOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return FileIdentity{info.st_dev, info.st_ino};
}

// However busy the other copies keep the profile, a change gives up after
// this long: the window that waits is not held up longer.
constexpr std::chrono::seconds MaxBusyWait{30};

// An exclusive lock (flock) on the profile file that the path names now,
// created empty (mode 0600) when missing. The file is replaced by every save,
// so a lock won on a file that has been replaced meanwhile is given up and
// tried again. Copies take turns: the lock is tried again and again (with
// short pauses) for as long as other copies keep saving; only a holder that
// makes no progress for `wait` is given up on, and then Held() is false and
// nothing is changed. The holder only reads and writes a small file. The lock
// ends with the process, so a copy that crashes leaves none behind.
class FileLock {
public:
    FileLock(const std::string& path, std::chrono::milliseconds wait) {
        using Clock = std::chrono::steady_clock;
        const auto started = Clock::now();
        auto lastProgress = started;
        std::optional<FileIdentity> seen = IdentityOf(path);
        std::chrono::milliseconds pause{1};
        for (int attempt = 0; attempt < MaxAttempts; ++attempt) {
            const int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
            if (fd < 0) return;
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                struct stat held {};
                struct stat named {};
                if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
                    held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
                    fd_ = fd;
                    return;
                }
                ::close(fd);  // replaced meanwhile: try the new file at once
                continue;
            }
            const int error = errno;
            ::close(fd);
            if (error != EWOULDBLOCK && error != EINTR) return;
            const auto now = Clock::now();
            if (const auto identity = IdentityOf(path); identity != seen) {
                seen = identity;
                lastProgress = now;
                pause = std::chrono::milliseconds(1);
            }
            if (now - lastProgress >= wait || now - started >= MaxBusyWait) return;
            std::this_thread::sleep_for(pause);
            pause = std::min(pause * 2, std::chrono::milliseconds(16));
        }
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Removes the new contents of saves that never finished (a copy of the
// program crashed or was killed while saving): files "<profile>.save-XXXXXX"
// beside the profile. Saves happen only under the lock, so with the lock held
// every such file is left over; when another copy holds the lock now, this
// is left to a later start.
void RemoveStaleSaves(const std::string& path) {
    const FileLock lock(path, std::chrono::milliseconds(0));
    if (!lock.Held()) return;
    const std::size_t slash = path.rfind('/');
    const std::string folder = path.substr(0, slash == 0 ? 1 : slash);
    const std::string prefix = path.substr(slash + 1) + SaveSuffix;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string stale = folder + "/" + name;
        struct stat info {};
        if (::lstat(stale.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid()) {
            ::unlink(stale.c_str());
        }
    }
    ::closedir(dir);
}

// Runs fn(current bytes) under the lock; fn returns the bytes to save, or
// nullopt when nothing needs saving.
bool Change(const std::string& path, const std::function<std::optional<QByteArray>(const QByteArray&)>& fn) {
    std::lock_guard threadLock(ChangeMutex());
    const FileLock fileLock(path, MaxLockWait);
    if (!fileLock.Held()) return false;
    const QString qtPath = QtPath(path);
    const std::optional<QByteArray> current = ReadBytes(qtPath);
    if (!current) return false;
    const std::optional<QByteArray> next = fn(*current);
    if (!next) return true;
    return SaveBytes(path, *next);
}

}  // namespace

std::unique_ptr<ProfileFile> ProfileFile::Open(const std::string& name) {
    if (name.empty()) return nullptr;
    const QString path = QFileInfo(QtPath(name)).absoluteFilePath();
    const std::string encoded = QFile::encodeName(path).toStdString();
    if (!QFileInfo::exists(path)) {
        // An empty file is a whole profile, so it may simply be created.
        // Mode 0600: the profile holds addresses and sealed passwords.
        const int fd = ::open(encoded.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) return nullptr;
        ::close(fd);
    }
    if (!QFileInfo(path).isFile() || !ReadBytes(path)) return nullptr;
    RemoveStaleSaves(encoded);
    return std::unique_ptr<ProfileFile>(new ProfileFile(encoded));
}

IniDocument ProfileFile::Read() const {
    const std::optional<QByteArray> data = ReadBytes(QtPath(path_));
    return data ? IniDocument::Parse(*data) : IniDocument();
}

bool ProfileFile::Update(const std::function<void(IniDocument&)>& change) {
    return Change(path_, [&](const QByteArray& current) -> std::optional<QByteArray> {
        IniDocument document = IniDocument::Parse(current);
        change(document);
        QByteArray next = document.Serialize();
        if (next == current) return std::nullopt;
        return next;
    });
}

std::optional<std::string> ProfileFile::KeepCopy() const {
    std::lock_guard threadLock(ChangeMutex());
    const FileLock fileLock(path_, MaxLockWait);
    if (!fileLock.Held()) return std::nullopt;
    const std::optional<QByteArray> current = ReadBytes(QtPath(path_));
    if (!current) return std::nullopt;
    if (current->isEmpty()) return std::string();
    for (int n = 1; n < 100; ++n) {
        const std::string name = path_ + ".bak" + (n == 1 ? std::string() : std::to_string(n));
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return std::nullopt;
        bool ok = ::fchmod(fd, 0600) == 0 &&
                  files::WriteAll(fd, std::string_view(current->constData(),
                                                       static_cast<std::size_t>(current->size()))) &&
                  ::fsync(fd) == 0;
        ok = ::close(fd) == 0 && ok;
        if (ok) return name;
        ::unlink(name.c_str());
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string> ProfileFile::QueryData(std::string_view app, std::string_view key) const {
    return Read().Data(app, key);
}

std::optional<std::size_t> ProfileFile::QuerySize(std::string_view app, std::string_view key) const {
    return Read().Size(app, key);
}

std::string ProfileFile::QueryString(std::string_view app, std::string_view key, std::string_view defaultText,
                                     std::size_t bufferSize) const {
    return Read().String(app, key, defaultText, bufferSize);
}

bool ProfileFile::WriteData(std::string_view app, std::string_view key, std::string_view bytes) {
    bool usable = false;
    const bool saved = Update([&](IniDocument& document) { usable = document.SetData(app, key, bytes); });
    return saved && usable;
}

bool ProfileFile::WriteString(std::string_view app, std::string_view key, std::string_view text) {
    bool usable = false;
    const bool saved = Update([&](IniDocument& document) { usable = document.SetString(app, key, text); });
    return saved && usable;
}

bool ProfileFile::DeleteKey(std::string_view app, std::string_view key) {
    bool removed = false;
    const bool saved = Update([&](IniDocument& document) { removed = document.Remove(app, key); });
    return saved && removed;
}

}  // namespace profile
