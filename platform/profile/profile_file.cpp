// SPDX-License-Identifier: MIT
#include "platform/profile/profile_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <mutex>

namespace profile {
namespace {

// A profile is a few kilobytes; a much larger file is not read (and so never
// rewritten), which keeps a damaged or foreign file from being clobbered.
constexpr qint64 MaxProfileSize = 16 * 1024 * 1024;
// A lock won on a file that another copy replaced is tried again; this many
// times in a row means the file keeps changing under us.
constexpr int MaxAttempts = 1000;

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

bool SaveBytes(const QString& path, const QByteArray& data) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// Threads of this process take turns before they lock the file.
std::mutex& ChangeMutex() {
    static std::mutex mutex;
    return mutex;
}

// An exclusive lock (flock) on the profile file that the path names now,
// created empty when missing. The file is replaced by every save, so a lock
// won on a file that has been replaced meanwhile is given up and tried again.
// Waiting happens in the kernel, which wakes the waiters when the lock is
// released, so a copy that saves often cannot starve another; the holder
// only reads and writes a small file. The lock ends with the process, so a
// copy that crashes leaves none behind.
class FileLock {
public:
    explicit FileLock(const std::string& path) {
        for (int attempt = 0; attempt < MaxAttempts; ++attempt) {
            const int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
            if (fd < 0) return;
            int locked = -1;
            while ((locked = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
            }
            struct stat held {};
            struct stat named {};
            if (locked == 0 && ::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
                held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
                fd_ = fd;
                return;
            }
            ::close(fd);
            if (locked != 0) return;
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

// Runs fn(current bytes) under the lock; fn returns the bytes to save, or
// nullopt when nothing needs saving.
bool Change(const std::string& path, const std::function<std::optional<QByteArray>(const QByteArray&)>& fn) {
    std::lock_guard threadLock(ChangeMutex());
    const FileLock fileLock(path);
    if (!fileLock.Held()) return false;
    const QString qtPath = QtPath(path);
    const std::optional<QByteArray> current = ReadBytes(qtPath);
    if (!current) return false;
    const std::optional<QByteArray> next = fn(*current);
    if (!next) return true;
    return SaveBytes(qtPath, *next);
}

}  // namespace

std::unique_ptr<ProfileFile> ProfileFile::Open(const std::string& name) {
    if (name.empty()) return nullptr;
    const QString path = QFileInfo(QtPath(name)).absoluteFilePath();
    const std::string encoded = QFile::encodeName(path).toStdString();
    if (!QFileInfo::exists(path)) {
        // An empty file is a whole profile, so it may simply be created.
        const int fd = ::open(encoded.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) return nullptr;
        ::close(fd);
    }
    if (!QFileInfo(path).isFile() || !ReadBytes(path)) return nullptr;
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
