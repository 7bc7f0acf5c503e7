# SPDX-License-Identifier: MIT
"""Figures of the mail checker (printed, never judged): one check of a
500-message mailbox with hail detection (STAT and 500 x "TOP n 0") beside a
plain Python poplib script issuing the same commands against the same Dovecot
in the same run, and the CPU time of an autochecking copy over 60 seconds
with a 15-second interval. Run through scripts/bench-courlet.sh."""

import argparse
import os
import poplib
import shutil
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e", "mailcheck"))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
from automation import App, wait_until  # noqa: E402
from conftest import RED, Checker, Dovecot, TEST_PASSWORD, fill_mailbox, ids, write_profile  # noqa: E402

MESSAGES = 500
ROUNDS = 5
IDLE_SECONDS = 60


def poplib_check(port):
    start = time.monotonic()
    pop = poplib.POP3("127.0.0.1", port, timeout=10)
    pop.user("ann")
    pop.pass_(TEST_PASSWORD)
    count = pop.stat()[0]
    for i in range(1, count + 1):
        pop.top(i, 0)
    pop.quit()
    return time.monotonic() - start


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = os.sysconf("SC_CLK_TCK")
    return (int(fields[11]) + int(fields[12])) / ticks  # utime + stime


def main(binary, messages=MESSAGES, rounds=ROUNDS, idle_seconds=IDLE_SECONDS):
    root = tempfile.mkdtemp(prefix="courlet-bench-")
    os.chmod(root, 0o755)
    server = Dovecot(root).start()
    apps = []
    try:
        # No hail among them: a found hail plays its tune (550 ms) before the status shows.
        fill_mailbox(server, "ann", messages)
        fill_mailbox(server, "bob", 3)
        account = {"MailServer": "127.0.0.1:%d" % server.port, "Password": TEST_PASSWORD}

        def start(name, **settings):
            folder = os.path.join(root, name)
            os.makedirs(folder)
            write_profile(folder, **settings)
            app = App.start([binary], cwd=folder, env={"XDG_CONFIG_HOME": os.path.join(folder, "config"),
                                                       "XDG_RUNTIME_DIR": os.path.join(root, "runtime")})
            apps.append(app)
            return Checker(app, folder)

        os.makedirs(os.path.join(root, "runtime"), mode=0o700)
        checker = start("check", UserName="ann", HailDetection=1, NotifyMethod=0, **account)
        poplib_check(server.port)  # warms Dovecot's index
        ours, theirs = [], []
        for _ in range(rounds):
            theirs.append(poplib_check(server.port))
            start_time = time.monotonic()
            checker.check_now()
            checker.frame.wait_text(ids.CheckerStatus, "Checking for mail", timeout=10)
            checker.frame.wait_text(ids.CheckerStatus, "CL : %d message(s)" % messages, timeout=120)
            ours.append(time.monotonic() - start_time)
            wait_until(lambda: checker.background() == RED, 10, "the check's end")
        print("One check of %d messages with hail detection (STAT + %d x TOP n 0), %d rounds:" %
              (messages, messages, rounds))
        print("  courlet (\"Checking for mail\" to the count): median %.3f s  (min %.3f, max %.3f)" %
              (statistics.median(ours), min(ours), max(ours)))
        print("  Python poplib, same commands:                median %.3f s  (min %.3f, max %.3f)" %
              (statistics.median(theirs), min(theirs), max(theirs)))
        print("  ratio courlet / poplib: %.2f" % (statistics.median(ours) / statistics.median(theirs)))

        idle = start("idle", UserName="bob", StartupMode=2, AutocheckSeconds=15, NotifyMethod=0, **account)
        idle.frame.wait_text(ids.CheckerStatus, "CL : 3 message(s)", timeout=30)
        pid = idle.app.process.pid
        before = cpu_seconds(pid)
        time.sleep(idle_seconds)
        used = cpu_seconds(pid) - before
        print("Autochecking copy (15 s interval, 3 messages), %d s: %.2f s CPU (%.2f %% of one core)" %
              (idle_seconds, used, used / idle_seconds * 100))
    finally:
        for app in apps:
            app.kill()
        server.stop()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("courlet")
    parser.add_argument("--messages", type=int, default=MESSAGES)
    parser.add_argument("--rounds", type=int, default=ROUNDS)
    parser.add_argument("--idle-seconds", type=int, default=IDLE_SECONDS)
    args = parser.parse_args()
    main(args.courlet, args.messages, args.rounds, args.idle_seconds)
