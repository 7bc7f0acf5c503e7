// SPDX-License-Identifier: MIT
// One check of the mail hail monitor against a POP3 server, timed: the same
// CheckForHails the program runs, with effects that do nothing.
//   bench_hail_check SERVER USER@DOMAIN PASSWORD [RUNS]
// Prints the wall-clock time of each run in milliseconds.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "chat/mail_hail/mail_hail_monitor.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_hail_check SERVER USER@DOMAIN PASSWORD [RUNS]\n");
        return 2;
    }
    const int runs = argc > 4 ? std::atoi(argv[4]) : 3;
    chat::MonitorEffects fx;
    fx.loadSettings = [&] {
        chat::MonitorSettings s;
        s.popServer = argv[1];
        s.popAddress = argv[2];
        s.popPassword = argv[3];
        return s;
    };
    int hails = 0;
    fx.runPrompt = [&](const chat::HailTable&, int count) { hails += count; };
    for (int i = 0; i < runs; ++i) {
        mail::Pop3Session pop;
        Event wake;
        std::atomic<int> monitorStop{0};
        chat::HailTable table{};
        std::stop_source stop;
        chat::MonitorRun run{pop, wake, monitorStop, stop.get_token(), table};
        const auto start = std::chrono::steady_clock::now();
        const chat::CheckEnd end = chat::CheckForHails(run, fx);
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        std::printf("%.1f %s\n", took.count(), end == chat::CheckEnd::Next ? "ok" : "ended");
    }
    std::printf("hails %d\n", hails);
    return 0;
}
