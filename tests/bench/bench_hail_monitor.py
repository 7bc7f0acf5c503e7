# SPDX-License-Identifier: MIT
"""Figures of the mail hail monitor against a private Dovecot (root only):

1. the CPU time a copy of the chat program uses over 60 s with the monitor
   on (checks every 10 s of an empty mailbox), beside the same copy with the
   monitor off;
2. one check of a mailbox of 500 messages, none of them hails (CAPA, USER,
   PASS, STAT, 500 x TOP n 3, QUIT), by the monitor's own code and by a plain
   Python poplib script issuing the same commands against the same server.

Run through scripts/bench-hail-monitor.sh. Prints figures, asserts nothing.

    bench_hail_monitor.py --vantrel BIN --check BIN [--idle-seconds 60] [--runs 5] [--messages 500]
"""

import argparse
import os
import poplib
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
sys.path.insert(0, os.path.join(HERE, "..", "support", "servers"))
from automation import App, wait_until  # noqa: E402
from mail_servers import TEST_PASSWORD, Dovecot  # noqa: E402

MAIN, MONITOR_BUTTON, CMD_ACCOUNT, ACCOUNT_DIALOG = 256, 1006, 267, 557
POP_SERVER, POP_ADDRESS, POP_PASSWORD, ACCOUNT_SAVE = 1004, 1005, 1006, 1019


def cpu_seconds(pid):
    """CPU time of the process's living threads so far, from the scheduler's
    nanosecond counts (a thread that ends takes its count along, so a
    difference is shown as at least 0)."""
    total = 0
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, task)) as f:
                total += int(f.read().split()[0])
        except OSError:
            pass
    return total / 1e9


def pop_log_checks(log, user):
    return log().count("pop3(%s)" % user)


def idle_cpu(vantrel, server, user, seconds, monitor, folder, log):
    home = tempfile.mkdtemp(prefix="copy-", dir=folder)
    app = App.start([vantrel], cwd=home, env={"XDG_CONFIG_HOME": os.path.join(home, "config"),
                                              "XDG_RUNTIME_DIR": home, "QT_QPA_PLATFORM": "offscreen"})
    try:
        main = app.wait_window(dialog=MAIN, kind="frame")
        main.command(CMD_ACCOUNT)
        dialog = app.wait_window(dialog=ACCOUNT_DIALOG)
        dialog.set_text(POP_SERVER, server)
        dialog.set_text(POP_ADDRESS, user + "@localhost")
        dialog.set_text(POP_PASSWORD, TEST_PASSWORD)
        dialog.click(ACCOUNT_SAVE)
        app.wait_no_window(dialog=ACCOUNT_DIALOG)
        if monitor:
            main.click(MONITOR_BUTTON)
            main.wait_text(MONITOR_BUTTON, "Monitor ON")
        time.sleep(1)  # start-up work settles
        pid = app.process.pid
        checks_before = pop_log_checks(log, user)
        before = cpu_seconds(pid)
        time.sleep(seconds)
        used = max(0.0, cpu_seconds(pid) - before)
        checks = pop_log_checks(log, user) - checks_before
        return used, checks
    finally:
        app.kill()


def poplib_check(port, user, count):
    start = time.perf_counter()
    pop = poplib.POP3("127.0.0.1", port, timeout=30)
    try:
        pop.capa()
    except poplib.error_proto:
        pass
    pop.user(user)
    pop.pass_(TEST_PASSWORD)
    messages, _ = pop.stat()
    assert messages == count
    for n in range(1, messages + 1):
        pop.top(n, 3)
    pop.quit()
    return (time.perf_counter() - start) * 1000


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--vantrel", required=True)
    parser.add_argument("--check", required=True)
    parser.add_argument("--idle-seconds", type=int, default=60)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--messages", type=int, default=500)
    args = parser.parse_args()
    if os.geteuid() != 0:
        sys.exit("Dovecot needs root")
    folder = tempfile.mkdtemp(prefix="bench-hail-")
    os.chmod(folder, 0o755)
    pop = Dovecot(folder).start()
    try:
        server = "127.0.0.1:%d" % pop.port
        count = args.messages
        for n in range(count):
            pop.deliver("bob", ("From: friend%d@example.org\r\nSubject: message %d\r\nDate: Mon, 1 Jun 2026 10:00:00 +0000"
                                "\r\n\r\n" % (n, n)).encode() + b"A line of the body.\r\n" * 20)

        print("== one check of a mailbox of %d messages, none of them hails (%d runs, ms)" % (count, args.runs))
        ours = subprocess.run([args.check, server, "bob@localhost", TEST_PASSWORD, str(args.runs)], check=True,
                              capture_output=True, text=True).stdout.split("\n")
        ours_ms = [float(line.split()[0]) for line in ours if line.endswith(" ok")]
        theirs_ms = [poplib_check(pop.port, "bob", count) for _ in range(args.runs)]
        print("  monitor's check  median %7.1f  min %7.1f  max %7.1f" % (statistics.median(ours_ms), min(ours_ms),
                                                                        max(ours_ms)))
        print("  Python poplib    median %7.1f  min %7.1f  max %7.1f" % (statistics.median(theirs_ms),
                                                                        min(theirs_ms), max(theirs_ms)))
        print("  messages left on the server: %d (none deleted)" % len(os.listdir(os.path.join(pop.maildir("bob"),
                                                                                                  "cur"))))

        print("== CPU time of a copy over %d s idle (ms)" % args.idle_seconds)
        for monitor in (False, True):
            used, checks = idle_cpu(args.vantrel, server, "ann", args.idle_seconds, monitor, folder, pop.log)
            print("  monitor %-3s  %8.2f ms   (%d checks of an empty mailbox, every 10 s)"
                  % ("on" if monitor else "off", used * 1000, checks))
    finally:
        pop.stop()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
