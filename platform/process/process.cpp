// SPDX-License-Identifier: MIT
// Program start with posix_spawn and an argument vector; no shell is involved,
// so no character of an argument has any meaning beyond being that argument.

#include "platform/process/process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <thread>

#include "platform/process/spawn_setup.h"

extern char** environ;

namespace process {
namespace {

// Waits for the child on a thread of its own so that it never lingers as a
// zombie; no SIGCHLD handler is installed, so other code that waits for its
// own children (QProcess) is not disturbed.
void ReapInBackground(pid_t pid) {
    std::thread([pid] {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

}  // namespace

pid_t Spawn(const std::string& program, const std::vector<std::string>& args, const std::string& startDir) {
    if (program.empty()) return -1;

    SpawnSetup setup;
    if (posix_spawn_file_actions_init(&setup.actions) != 0) return -1;
    setup.actionsReady = true;
    if (posix_spawnattr_init(&setup.attributes) != 0) return -1;
    setup.attributesReady = true;

    if (!startDir.empty() && posix_spawn_file_actions_addchdir_np(&setup.actions, startDir.c_str()) != 0) {
        return -1;
    }
    // The new program gets standard input, output and error and nothing else:
    // a listening socket of ours must not stay open (and bound) in a copy.
    if (posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3) != 0) return -1;

    // Signals start out as for any freshly started program: nothing blocked,
    // SIGPIPE (ignored by network code here) back to its default.
    sigset_t noSignals;
    sigemptyset(&noSignals);
    sigset_t defaultSignals;
    sigemptyset(&defaultSignals);
    sigaddset(&defaultSignals, SIGPIPE);
    posix_spawnattr_setsigmask(&setup.attributes, &noSignals);
    posix_spawnattr_setsigdefault(&setup.attributes, &defaultSignals);
    posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    // A name without a slash is looked up on PATH, as a user typing it would expect.
    const bool searchPath = program.find('/') == std::string::npos;
    pid_t pid = -1;
    const int result =
        searchPath
            ? posix_spawnp(&pid, program.c_str(), &setup.actions, &setup.attributes, argv.data(), environ)
            : posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attributes, argv.data(), environ);
    if (result != 0 || pid <= 0) return -1;
    ReapInBackground(pid);
    return pid;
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
