// SPDX-License-Identifier: MIT
#include "platform/process/run_with_input.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/process/spawn_setup.h"

extern char** environ;

namespace process {
namespace {

// Writes all of input; a program that ends without reading it all must not
// end this process with SIGPIPE, so the signal is held on this thread and a
// pending one taken away again.
void WriteInput(int fd, const std::string& input) {
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    std::size_t done = 0;
    bool broken = false;
    while (done < input.size()) {
        const ssize_t n = ::write(fd, input.data() + done, input.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            broken = errno == EPIPE;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (broken) {
        const timespec now{0, 0};
        while (sigtimedwait(&pipeSignal, nullptr, &now) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

int StatusOf(int waitStatus) {
    if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
    return 255;
}

bool WaitReadable(int pidfd, std::chrono::milliseconds timeout) {
    pollfd p{pidfd, POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        const int r = ::poll(&p, 1, static_cast<int>(left.count()));
        if (r > 0) return true;
        if (r == 0) return false;
        if (errno != EINTR) return false;
    }
}

int Reap(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return 255;
    }
    return StatusOf(status);
}

}  // namespace

RunOutcome RunWithInput(const std::string& program, const std::vector<std::string>& args,
                        const std::string& input, std::chrono::milliseconds timeout) {
    RunOutcome run;
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        run.errorNumber = errno;
        return run;
    }
    SpawnSetup setup;
    int error = posix_spawn_file_actions_init(&setup.actions);
    setup.actionsReady = error == 0;
    if (error == 0) error = posix_spawnattr_init(&setup.attributes);
    setup.attributesReady = setup.actionsReady && error == 0;
    if (error == 0) error = posix_spawn_file_actions_adddup2(&setup.actions, pipeFds[0], STDIN_FILENO);
    if (error == 0) error = posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
    if (error == 0) {
        sigset_t none;
        sigemptyset(&none);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        posix_spawnattr_setsigmask(&setup.attributes, &none);
        posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
        posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    pid_t pid = -1;
    if (error == 0) {
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        error = posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attributes, argv.data(), environ);
    }
    ::close(pipeFds[0]);
    if (error != 0) {
        ::close(pipeFds[1]);
        run.errorNumber = error;
        return run;
    }
    run.started = true;
    WriteInput(pipeFds[1], input);
    ::close(pipeFds[1]);

    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd >= 0) {
        if (!WaitReadable(pidfd, timeout)) {
            ::kill(pid, SIGTERM);
            if (!WaitReadable(pidfd, std::chrono::seconds(1))) ::kill(pid, SIGKILL);
        }
        ::close(pidfd);
    }
    run.exitStatus = Reap(pid);
    return run;
}

}  // namespace process
