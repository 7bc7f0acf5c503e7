// SPDX-License-Identifier: MIT
#include "platform/process/run_with_input.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ostream>

#include "platform/process/spawn_setup.h"

// Runs a program to its end, feeds it a string on standard input and can collect its standard
// output up to a limit. RunWithInput sets up the pipes, starts the program with posix_spawn and
// then takes one of two paths. With a capture limit, Exchange moves input and output together
// under one deadline; without one, WriteInput sends the input first and WaitReadable then watches
// for the end. Both paths watch a pidfd, fall back on End when time runs out, and finish in Reap,
// which collects the exit status.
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
        // The failed write left a SIGPIPE pending. It has to be consumed before the old mask
        // returns, or it would be delivered at that moment. The zero time-out makes this a check
        // that does not wait.
        const timespec now{0, 0};
        while (sigtimedwait(&pipeSignal, nullptr, &now) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

// Follows the shell's convention, so a program ended by SIGKILL (9) gives 128 + 9 = 137.
int StatusOf(int waitStatus) {
    if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
    return 255;
}

// A pidfd becomes readable when its process ends, so true means the program has ended. The
// remaining time is worked out anew on each round, so that interrupting signals cannot stretch the
// wait; less than a whole millisecond counts as none.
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

// Ends pid: SIGTERM, and SIGKILL when it is still there a second later.
void End(pid_t pid, int pidfd) {
    ::kill(pid, SIGTERM);
    // Waiting on the pidfd does not reap the program, so its status is still there for Reap.
    if (!WaitReadable(pidfd, std::chrono::seconds(1))) ::kill(pid, SIGKILL);
}

// Writes input to `in` and reads `out` as both become ready, until the
// program has ended or the deadline has passed (false then). Both descriptors
// are non-blocking; `in` is closed once everything is written (or the
// program stopped reading).
bool Exchange(int pidfd, int& in, int out, const std::string& input, std::size_t limit, RunOutcome& run,
              std::chrono::steady_clock::time_point deadline) {
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    bool broken = false;
    std::size_t written = 0;
    bool outOpen = true;
    bool ended = false;
    char chunk[8192];
    const auto readOutput = [&] {
        for (;;) {
            const ssize_t n = ::read(out, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                if (n == 0) outOpen = false;
                return;
            }
            // Output past the limit is still read but dropped, so the program does not block on a
            // full pipe. With a limit of 10000 and two chunks of 8192 bytes, the first is kept
            // whole, the second adds 1808 and sets outputCut. The output never exceeds the limit,
            // so the subtraction cannot wrap.
            const std::size_t room = limit - run.output.size();
            const std::size_t got = static_cast<std::size_t>(n);
            run.output.append(chunk, std::min(room, got));
            if (got > room) run.outputCut = true;
        }
    };
    // Empty input closes the pipe at once, so the program sees end of file instead of waiting for
    // data.
    if (written == input.size() && in >= 0) {
        ::close(in);
        in = -1;
    }
    while (!ended) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        // poll() ignores a negative descriptor. Once the output has reached its end it must be
        // left out, because its hang-up would be reported on each round and the loop would spin.
        pollfd p[3] = {{pidfd, POLLIN, 0}, {outOpen ? out : -1, POLLIN, 0}, {in, POLLOUT, 0}};
        const int r = ::poll(p, in >= 0 ? 3 : 2, static_cast<int>(left.count()));
        if (r < 0 && errno != EINTR) break;
        if (r <= 0) continue;
        if (p[1].revents != 0) readOutput();
        if (in >= 0 && p[2].revents != 0) {
            const ssize_t n = ::write(in, input.data() + written, input.size() - written);
            if (n > 0) written += static_cast<std::size_t>(n);
            // EAGAIN only means the pipe is full, so the next poll() waits for room. Other errors
            // mark the input as done, which leads to the close below.
            if (n < 0 && errno != EINTR && errno != EAGAIN) {
                broken = errno == EPIPE;
                written = input.size();  // the program reads no more
            }
            if (written == input.size()) {
                ::close(in);
                in = -1;
            }
        }
        // The end of the program only stops the loop; output still in the pipe is collected after
        // it.
        if (p[0].revents != 0) ended = true;
    }
    if (ended && outOpen) readOutput();  // what it wrote before it ended; no later writer is waited for
    if (broken) {
        const timespec now{0, 0};
        while (sigtimedwait(&pipeSignal, nullptr, &now) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return ended;
}

// The status is 255 too when waitpid fails for a reason other than an interruption.
int Reap(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return 255;
    }
    return StatusOf(status);
}

}  // namespace

RunOutcome RunWithInput(const std::string& program, const std::vector<std::string>& args,
                        const std::string& input, std::chrono::milliseconds timeout,
                        std::size_t captureOutput) {
    RunOutcome run;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        run.errorNumber = errno;
        return run;
    }
    int outFds[2] = {-1, -1};
    // Without capture both entries stay -1, the later checks skip them, and the program keeps this
    // process's standard output.
    if (captureOutput > 0 && ::pipe2(outFds, O_CLOEXEC) != 0) {
        run.errorNumber = errno;
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return run;
    }
    SpawnSetup setup;
    int error = posix_spawn_file_actions_init(&setup.actions);
    setup.actionsReady = error == 0;
    if (error == 0) error = posix_spawnattr_init(&setup.attributes);
    setup.attributesReady = setup.actionsReady && error == 0;
    if (error == 0) error = posix_spawn_file_actions_adddup2(&setup.actions, pipeFds[0], STDIN_FILENO);
    if (error == 0 && outFds[1] >= 0)
        error = posix_spawn_file_actions_adddup2(&setup.actions, outFds[1], STDOUT_FILENO);
    if (error == 0) error = posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
    if (error == 0) {
        sigset_t none;
        sigemptyset(&none);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        // A spawned program inherits the caller's signal mask and ignored signals, so both are
        // reset here. The two sets take effect only through the flags set below.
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
        // posix_spawn returns the error number instead of setting errno, and does not search PATH.
        error = posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attributes, argv.data(), environ);
    }
    ::close(pipeFds[0]);
    // While this process held a write end, reading the output would never reach end of file.
    if (outFds[1] >= 0) ::close(outFds[1]);
    if (error != 0) {
        ::close(pipeFds[1]);
        if (outFds[0] >= 0) ::close(outFds[0]);
        run.errorNumber = error;
        return run;
    }
    run.started = true;
    if (captureOutput > 0) {
        const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
        // Exchange takes this by reference and sets it to -1 when it closes the pipe, which
        // prevents a second close below.
        int in = pipeFds[1];
        ::fcntl(in, F_SETFL, ::fcntl(in, F_GETFL) | O_NONBLOCK);
        ::fcntl(outFds[0], F_SETFL, ::fcntl(outFds[0], F_GETFL) | O_NONBLOCK);
        if (pidfd < 0 || !Exchange(pidfd, in, outFds[0], input, captureOutput, run, deadline)) {
            if (pidfd >= 0) {
                End(pid, pidfd);
            } else {
                ::kill(pid, SIGKILL);
            }
        }
        if (in >= 0) ::close(in);
        ::close(outFds[0]);
        if (pidfd >= 0) ::close(pidfd);
        run.exitStatus = Reap(pid);
        return run;
    }
    WriteInput(pipeFds[1], input);
    ::close(pipeFds[1]);

    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd >= 0) {
        if (!WaitReadable(pidfd, timeout)) End(pid, pidfd);
        ::close(pidfd);
    }
    run.exitStatus = Reap(pid);
    return run;
}

std::ostream& operator<<(std::ostream& out, const RunOutcome& run) {
    if (!run.started) return out << "not started (errno " << run.errorNumber << ")";
    out << "exit " << run.exitStatus;
    if (!run.output.empty() || run.outputCut)
        out << ", " << run.output.size() << " bytes of output" << (run.outputCut ? " (cut)" : "");
    return out;
}

}  // namespace process
