// SPDX-License-Identifier: MIT
// Program start with fork and exec and an argument vector; no shell is involved,
// so no character of an argument has any meaning beyond being that argument.

#include "platform/process/process.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <system_error>

extern char** environ;

namespace process {
namespace {

// A relative path made absolute against the current folder, now: the
// program's process changes into its start folder before the exec, where the
// same relative path would name another file (or none).
std::string Absolute(const std::string& path) {
    if (path.empty() || path.front() == '/') return path;
    std::error_code ec;
    const std::filesystem::path here = std::filesystem::current_path(ec);
    if (ec) return {};
    return (here / path).string();
}

// The program to run, as an absolute path: a name with a slash as it stands
// (from the current folder), a bare name looked up on PATH as a user typing
// it would expect. Empty when nothing fits.
std::string ResolveProgram(const std::string& program) {
    if (program.find('/') != std::string::npos) return Absolute(program);
    const char* pathVariable = std::getenv("PATH");
    const std::string path = pathVariable != nullptr ? pathVariable : "/usr/local/bin:/usr/bin:/bin";
    std::size_t begin = 0;
    for (;;) {
        const std::size_t end = path.find(':', begin);
        const std::size_t length = (end == std::string::npos ? path.size() : end) - begin;
        std::string candidate;
        candidate.reserve(length + program.size() + 2);
        candidate.append(path, begin, length);
        if (length == 0) candidate.push_back('.');
        candidate.push_back('/');
        candidate.append(program);
        struct stat info {};
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0)
            return Absolute(candidate);
        if (end == std::string::npos) return {};
        begin = end + 1;
    }
}

bool WriteAll(int fd, const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Reads exactly size bytes; false at the end of the stream before that.
bool ReadAll(int fd, void* data, std::size_t size) {
    char* bytes = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = ::read(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The program's process, after the second fork: only calls that are safe
// after fork() in a process with threads. The report pipe closes with the
// exec; when the exec fails, errno goes through it instead.
[[noreturn]] void BecomeProgram(const char* path, char* const* argv, const char* startDir, int report) {
    int error = 0;
    if (startDir != nullptr && ::chdir(startDir) != 0) {
        error = errno;
    } else {
        // The new program gets standard input, output and error and nothing
        // else: a listening socket of ours must not stay open (and bound) in
        // it. Signals start out as for any freshly started program: nothing
        // blocked, SIGPIPE (ignored by network code here) back to its default.
        ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
        sigset_t noSignals;
        sigemptyset(&noSignals);
        ::sigprocmask(SIG_SETMASK, &noSignals, nullptr);
        struct sigaction defaultAction {};
        defaultAction.sa_handler = SIG_DFL;
        ::sigaction(SIGPIPE, &defaultAction, nullptr);
        ::execve(path, argv, environ);
        error = errno;
    }
    WriteAll(report, &error, sizeof error);
    ::_exit(127);
}

}  // namespace

// The program is started by a short-lived middle process that forks it and
// ends at once, so the program is never our child: the system reaps it, and
// no thread here waits for it. No SIGCHLD handler is installed, so other
// code that waits for its own children is not disturbed.
pid_t Spawn(const std::string& program, const std::vector<std::string>& args, const std::string& startDir) {
    if (program.empty()) return -1;
    const std::string path = ResolveProgram(program);
    if (path.empty()) return -1;

    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    // A relative path is no name for the program once it runs in its start
    // folder: it learns the absolute one.
    const std::string& name = program.find('/') != std::string::npos ? path : program;
    argv.push_back(const_cast<char*>(name.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const char* folder = startDir.empty() ? nullptr : startDir.c_str();

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return -1;
    const pid_t middle = ::fork();
    if (middle == 0) {
        ::close(report[0]);
        const pid_t started = ::fork();
        if (started == 0) BecomeProgram(path.c_str(), argv.data(), folder, report[1]);
        WriteAll(report[1], &started, sizeof started);
        ::_exit(0);
    }
    ::close(report[1]);
    if (middle < 0) {
        ::close(report[0]);
        return -1;
    }
    while (::waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
    }
    pid_t started = -1;
    int execError = 0;
    const bool gotPid = ReadAll(report[0], &started, sizeof started);
    // The pipe ends without an error number when the exec succeeded.
    const bool execFailed = gotPid && started > 0 && ReadAll(report[0], &execError, sizeof execError);
    ::close(report[0]);
    if (!gotPid || started <= 0 || execFailed) return -1;
    return started;
}

std::string OwnExecutable() {
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) return {};
        if (static_cast<std::size_t>(length) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(length));
            return buffer;
        }
        if (buffer.size() >= 65536) return {};
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace process
