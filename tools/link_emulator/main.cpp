// SPDX-License-Identifier: MIT
// The link emulator as a program: relays connections to 127.0.0.1:PORT with
// a delay each way, a rate limit and a bounded queue, until SIGTERM or
// SIGINT. Prints "listening on N" once it takes connections.
//   link_emulator --to PORT [--listen PORT] [--delay-ms 25] [--rate-mbit 100]
//                 [--queue-kib 256]
// A rate of 0 means no limit.

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/link_emulator/link_emulator.h"

int main(int argc, char** argv) {
    linkemu::LinkSettings settings;
    settings.delay = std::chrono::milliseconds(25);
    settings.bitsPerSecond = 100e6;
    int listen = 0;
    int to = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const char* value = argv[i + 1];
        if (option == "--to") {
            to = std::atoi(value);
        } else if (option == "--listen") {
            listen = std::atoi(value);
        } else if (option == "--delay-ms") {
            settings.delay = std::chrono::microseconds(static_cast<long long>(std::atof(value) * 1000));
        } else if (option == "--rate-mbit") {
            settings.bitsPerSecond = std::atof(value) * 1e6;
        } else if (option == "--queue-kib") {
            settings.queueBytes = static_cast<std::size_t>(std::atoll(value)) * 1024;
        } else {
            std::fprintf(stderr, "unknown option %s\n", option.c_str());
            return 2;
        }
    }
    if (to < 1 || to > 65535 || listen < 0 || listen > 65535 || settings.queueBytes == 0) {
        std::fprintf(stderr,
                     "usage: link_emulator --to PORT [--listen PORT] [--delay-ms MS] "
                     "[--rate-mbit MBIT] [--queue-kib KIB]\n");
        return 2;
    }
    // The signals are taken by sigwait below, not by a handler.
    sigset_t stopping;
    sigemptyset(&stopping);
    sigaddset(&stopping, SIGTERM);
    sigaddset(&stopping, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopping, nullptr);

    linkemu::LinkEmulator emulator(settings, listen, to);
    if (!emulator.Listening()) {
        std::perror("listen");
        return 1;
    }
    std::printf("listening on %d\n", emulator.Port());
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stopping, &signal);
    return 0;
}
