// SPDX-License-Identifier: MIT
#include "platform/files/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace files {

// Replaces a file through a temporary one and reads the beginning of a file, with plain
// descriptors and a result for each failure. The write loop here serves the replacement: a short
// write drops the bytes already taken and goes on with the rest, and an interrupted one is
// repeated.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool ReplacePrivateFile(const std::string& target, std::string_view bytes, std::string tempTemplate) {
    // The template is a by-value copy because mkostemp writes the chosen name into it; rename and
    // unlink need that name.
    const int fd = ::mkostemp(tempTemplate.data(), O_CLOEXEC);
    if (fd < 0) return false;
    // The flush comes before the rename, so the target's name does not point to data still
    // unwritten after a crash.
    bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && WriteAll(fd, bytes) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && std::rename(tempTemplate.c_str(), target.c_str()) == 0;
    if (!ok) ::unlink(tempTemplate.c_str());
    return ok;
}

ReadResult ReadFileHead(const std::string& path, std::size_t maxBytes, std::string& bytes) {
    bytes.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? ReadResult::Missing : ReadResult::Unreadable;
    bytes.resize(maxBytes);
    std::size_t got = 0;
    bool failed = false;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            failed = true;
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // Trims the buffer from maxBytes to what arrived; a failure discards partial data too.
    bytes.resize(failed ? 0 : got);
    return failed ? ReadResult::Unreadable : ReadResult::Read;
}

}  // namespace files
