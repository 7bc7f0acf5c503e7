// SPDX-License-Identifier: MIT
#include "platform/profile/profile_file.h"

#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <mutex>

namespace profile {
namespace {

// A profile is a few kilobytes; a much larger file is not read (and so never
// rewritten), which keeps a damaged or foreign file from being clobbered.
constexpr qint64 MaxProfileSize = 16 * 1024 * 1024;
// How long a change waits for another copy to finish its own.
constexpr int LockWaitMs = 10000;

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

// Threads of this process take turns before they take the file lock.
std::mutex& ChangeMutex() {
    static std::mutex mutex;
    return mutex;
}

// Runs fn(current bytes) under the lock; fn returns the bytes to save, or
// nullopt when nothing needs saving.
bool Change(const QString& path, const std::function<std::optional<QByteArray>(const QByteArray&)>& fn) {
    std::lock_guard threadLock(ChangeMutex());
    QLockFile fileLock(path + QStringLiteral(".lock"));
    if (!fileLock.tryLock(LockWaitMs)) return false;
    const std::optional<QByteArray> current = ReadBytes(path);
    if (!current) return false;
    const std::optional<QByteArray> next = fn(*current);
    if (!next) return true;
    return SaveBytes(path, *next);
}

}  // namespace

std::unique_ptr<ProfileFile> ProfileFile::Open(const std::string& name) {
    if (name.empty()) return nullptr;
    const QString path = QFileInfo(QtPath(name)).absoluteFilePath();
    std::unique_ptr<ProfileFile> file(new ProfileFile(QFile::encodeName(path).toStdString()));

    const QFileInfo info(path);
    if (info.exists()) {
        if (!info.isFile() || !ReadBytes(path)) return nullptr;
        return file;
    }
    const bool created = Change(path, [&](const QByteArray&) -> std::optional<QByteArray> {
        if (QFileInfo::exists(path)) return std::nullopt;  // another copy was quicker
        return QByteArray();
    });
    if (!created || !QFileInfo(path).isFile()) return nullptr;
    return file;
}

IniDocument ProfileFile::Read() const {
    const std::optional<QByteArray> data = ReadBytes(QtPath(path_));
    return data ? IniDocument::Parse(*data) : IniDocument();
}

bool ProfileFile::Update(const std::function<void(IniDocument&)>& change) {
    return Change(QtPath(path_), [&](const QByteArray& current) -> std::optional<QByteArray> {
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
