# SPDX-License-Identifier: MIT
"""Figures of the chat program: line latency, one-way line rate, start-up
time and memory, beside the same figures of minimal Qt programs.

Run through scripts/bench-chat.sh, which builds the programs and runs this
inside a network namespace with only the loopback interface (as the
end-to-end tests do). It prints figures and asserts nothing about speed.

    bench_chat.py --vantrel BIN --minimal-qt BIN --minimal-window BIN
"""

import argparse
import json
import math
import os
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import automation  # noqa: E402
from automation import App, AutomationError, wait_until  # noqa: E402

MAIN = 256
REMOTE_AREA, LOCAL_ENTRY, LISTEN_BUTTON, STATUS_LINE = 1000, 1001, 1002, 1009
CMD_MANUAL_CONNECT, CMD_PORTS, CMD_ACCOUNT, CMD_CLEAR_REMOTE = 263, 266, 267, 281
REMOTE_LIMIT = 4096  # characters the remote area holds; text beyond is cut off

now = time.perf_counter
# Every wait of the client polls every half millisecond: the start-up figures
# see the automation socket and the shown window within that.
automation.POLL_INTERVAL = 0.0005


def ms(seconds):
    return seconds * 1000.0


def percentile(values, p):
    """Nearest-rank percentile."""
    ordered = sorted(values)
    rank = max(1, math.ceil(p / 100.0 * len(ordered)))
    return ordered[rank - 1]


def cpu_seconds(pid):
    """User and system time of the whole process so far (ended threads included)."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def thread_count(pid):
    return len(os.listdir(f"/proc/{pid}/task"))


def vm_rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


class Pipeline:
    """A second automation connection that writes many requests before reading the answers."""

    def __init__(self, socket_path):
        self._sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self._sock.connect(socket_path)
        self._reader = self._sock.makefile("rb")

    def type_all(self, hwnd, control, texts):
        payload = b"".join(json.dumps({"op": "type", "hwnd": hwnd, "control": control, "text": t,
                                       "id": i}).encode() + b"\n" for i, t in enumerate(texts))
        self._sock.sendall(payload)
        for _ in texts:
            answer = json.loads(self._reader.readline())
            if not answer.get("ok"):
                raise AutomationError(f"type: {answer.get('error')}")

    def close(self):
        self._reader.close()
        self._sock.close()


class Bench:
    def __init__(self, args):
        self.args = args
        self.root = tempfile.mkdtemp(prefix="bench-chat-")
        self.runtime = os.path.join(self.root, "runtime")
        os.makedirs(self.runtime, mode=0o700)
        self.running = []

    def env_for(self, folder):
        return {"QT_QPA_PLATFORM": "offscreen",
                "XDG_CONFIG_HOME": os.path.join(folder, "config"),
                "XDG_RUNTIME_DIR": self.runtime}

    def folder(self, name):
        path = os.path.join(self.root, name)
        os.makedirs(path, exist_ok=True)
        return path

    def cleanup(self):
        for app in self.running:
            app.kill()
        shutil.rmtree(self.root, ignore_errors=True)

    # ------------------------------------------------------------ start-up

    def start_by_automation(self, binary, folder):
        """Spawn -> the frame with dialog 256 is listed visible. Returns (seconds, VmRSS KiB)."""
        started = now()
        app = App.start([binary], env=self.env_for(folder), cwd=folder)
        try:
            while True:
                frame = app.find_window(dialog=MAIN, kind="frame", visible=True)
                if frame is not None:
                    break
                if now() - started > 20:
                    raise AutomationError(f"{binary}: no visible main frame after 20 s")
                time.sleep(0.0005)
            shown = now() - started
            rss = vm_rss_kib(app.process.pid)
            app.quit()
            app.wait_exit(timeout=10)
        finally:
            app.kill()
        return shown, rss

    def start_by_stdout(self, binary, folder):
        """Spawn -> the program writes "shown" (its first window exposed). Returns (seconds, VmRSS KiB)."""
        env = dict(os.environ)
        env.pop("AUTOMATION_SOCKET", None)
        env.update(self.env_for(folder))
        started = now()
        process = subprocess.Popen([binary], env=env, cwd=folder, stdout=subprocess.PIPE,
                                   stderr=subprocess.DEVNULL)
        try:
            line = process.stdout.readline()
            shown = now() - started
            if line.strip() != b"shown":
                raise AutomationError(f"{binary} wrote {line!r} instead of 'shown'")
            rss = vm_rss_kib(process.pid)
        finally:
            process.send_signal(signal.SIGTERM)
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
            process.stdout.close()
        return shown, rss

    def startup(self):
        a = self.args
        cases = [
            ("vantrel", "automation", a.vantrel, self.start_by_automation),
            ("bench_minimal_window", "automation", a.minimal_window, self.start_by_automation),
            ("bench_minimal_window", "stdout", a.minimal_window, self.start_by_stdout),
            ("bench_minimal_qt", "stdout", a.minimal_qt, self.start_by_stdout),
        ]
        results = {(name, how): [] for name, how, _, _ in cases}
        folders = {(name, how): self.folder(f"start-{name}-{how}") for name, how, _, _ in cases}
        for name, how, binary, measure in cases:
            measure(binary, folders[(name, how)])  # warm-up: page cache, profile written; not counted
        # The programs take turns, so that other work on the machine falls on all alike.
        for _ in range(a.starts):
            for name, how, binary, measure in cases:
                results[(name, how)].append(measure(binary, folders[(name, how)]))
        print(f"3. Start-up to a shown main window and resident memory, {a.starts} starts each"
              " (taking turns,"
              " after one warm-up start each that is not counted)")
        print("   automation: spawn -> first 'windows' answer listing the frame with dialog 256 as visible;")
        print("               the socket and the window list are polled every 0.5 ms.")
        print("   stdout:     spawn -> the program's line \"shown\", written on the first Expose event of its")
        print("               window (the event loop runs and the window is on the screen).")
        print("   VmRSS read from /proc/PID/status right after the window counts as shown.")
        print()
        print(f"   {'program':<22}{'measured by':<13}{'median ms':>10}{'min ms':>9}{'max ms':>9}"
              f"{'VmRSS MiB':>11}")
        for (name, how), samples in results.items():
            times = [ms(t) for t, _ in samples]
            rss = statistics.median(r for _, r in samples) / 1024.0
            print(f"   {name:<22}{how:<13}{statistics.median(times):>10.1f}{min(times):>9.1f}"
                  f"{max(times):>9.1f}{rss:>11.1f}")
        vt = statistics.median(ms(t) for t, _ in results[("vantrel", "automation")])
        mw = statistics.median(ms(t) for t, _ in results[("bench_minimal_window", "automation")])
        vr = statistics.median(r for _, r in results[("vantrel", "automation")]) / 1024.0
        mr = statistics.median(r for _, r in results[("bench_minimal_window", "automation")]) / 1024.0
        mw_stdout = statistics.median(ms(t) for t, _ in results[("bench_minimal_window", "stdout")])
        print(f"   vantrel over the minimal window-layer program (same method): "
              f"{vt - mw:+.1f} ms, {vr - mr:+.1f} MiB")
        print(f"   method check, the minimal window-layer program measured both ways: automation "
              f"{mw - mw_stdout:+.1f} ms against stdout")
        qt = statistics.median(ms(t) for t, _ in results[("bench_minimal_qt", "stdout")])
        # vantrel answers through automation only; the method's own cost, measured on the minimal
        # window-layer program, is taken off to compare with the minimal Qt Widgets program.
        print(f"   vantrel against the minimal Qt Widgets program: {(vt - (mw - mw_stdout)) / qt:.2f}x "
              f"(vantrel {vt:.1f} ms less the automation cost {mw - mw_stdout:.1f} ms, against {qt:.1f} ms);"
              f" the window layer alone: {mw_stdout / qt:.2f}x")
        print()

    # ------------------------------------------------------------ a connected pair

    def start_copy(self, name):
        folder = self.folder(name)
        app = App.start([self.args.vantrel], env=self.env_for(folder), cwd=folder)
        self.running.append(app)
        return app, app.wait_window(dialog=MAIN, kind="frame")

    @staticmethod
    def configure(app, main, nickname, ports):
        main.command(CMD_ACCOUNT)
        dialog = app.wait_window(dialog=557)
        dialog.set_text(1007, nickname)
        dialog.set_text(1018, nickname)
        dialog.click(1019)
        app.wait_no_window(dialog=557)
        main.command(CMD_PORTS)
        dialog = app.wait_window(dialog=262)
        for control, value in zip((1003, 1002, 1004), ports):
            dialog.set_text(control, str(value))
        dialog.click(1000)
        app.wait_no_window(dialog=262)

    def connect_pair(self):
        """A listens, B connects to 127.0.0.1; B types, A shows."""
        a_app, a = self.start_copy("a")
        b_app, b = self.start_copy("b")
        self.configure(a_app, a, "A", (7101, 7102, 7103))
        self.configure(b_app, b, "B", (7102, 7101, 7103))
        a.click(LISTEN_BUTTON)
        # "Listen ON" shows at the click, before the listening socket exists;
        # the status line changes once it listens.
        a.wait_text(STATUS_LINE, lambda t: t.startswith("Listening for connection on Ports"))
        b.command(CMD_MANUAL_CONNECT)
        dialog = b_app.wait_window(dialog=261)
        dialog.set_text(1002, "127.0.0.1")
        dialog.click(1003)
        b_app.wait_no_window(dialog=261)
        for app, main in ((a_app, a), (b_app, b)):
            main.wait_text(LISTEN_BUTTON, "Connected!", timeout=15)
        # Set up once both greetings are shown and the connected tones have sounded.
        for app, main in ((a_app, a), (b_app, b)):
            main.wait_text(REMOTE_AREA, lambda t: "You have connected to" in t)
            wait_until(lambda app=app: len(app.tones()) >= 3, 5, "the connected tones")
        return a, b

    @staticmethod
    def clear(*mains):
        for main in mains:
            main.command(CMD_CLEAR_REMOTE)
        for main in mains:
            main.wait_text(REMOTE_AREA, "")

    # ------------------------------------------------------------ latency

    @staticmethod
    def round_trips(send, count):
        times = []
        for _ in range(count):
            t = now()
            send()
            times.append(now() - t)
        return times

    def latency(self, a, b):
        n = self.args.lines
        self.clear(a, b)
        whole, after_answer, type_rtt = [], [], []
        for i in range(n):
            wanted = f"[B] L{i:03d}"
            sent = now()
            b.type(LOCAL_ENTRY, f"L{i:03d}\n")
            answered = now()
            while True:
                text = a.text(REMOTE_AREA)
                if text.rsplit("\n", 1)[-1] == wanted:
                    break
                if now() - sent > 10:
                    raise AutomationError(f"{wanted!r} not shown after 10 s; last text ends {text[-60:]!r}")
            seen = now()
            whole.append(seen - sent)
            after_answer.append(seen - answered)
            type_rtt.append(answered - sent)
        shown = a.text(REMOTE_AREA).split("\n")
        complete = shown == [f"[B] L{i:03d}" for i in range(n)]
        ping = self.round_trips(lambda: a.app.request("ping"), 500)
        text_rtt = self.round_trips(lambda: a.text(REMOTE_AREA), 500)
        chars = len(a.text(REMOTE_AREA))

        def row(label, values):
            v = [ms(x) for x in values]
            print(f"   {label:<62}{statistics.median(v):>8.2f}{percentile(v, 99):>8.2f}")

        print(f"1. Line latency: Enter typed on B -> the line shown in A's control 1000, {n} lines one at a time")
        print("   Clock starts just before the automation request that types \"Lnnn\" + Enter into B's")
        print("   entry is sent (B answers the request, then carries it out) and stops when the answer")
        print("   to a 'text' request for A's control 1000 ends with \"[B] Lnnn\"; A is polled back to")
        print("   back. The figure therefore holds about one 'type' and one or two 'text' round trips")
        print("   of the automation interface (listed below as the floor), and the polls compete with")
        print("   the arriving line for A's GUI thread.")
        print()
        print(f"   {'':<62}{'median':>8}{'p99':>8}  (ms)")
        row("line latency, from the 'type' request sent", whole)
        row("line latency, from the 'type' answer received", after_answer)
        row("floor: round trip of 'ping' to A", ping)
        row(f"floor: round trip of 'text' of A's control 1000 ({chars} chars)", text_rtt)
        row("floor: round trip of 'type' to B (answered before it is typed)", type_rtt)
        print(f"   all {n} lines shown once, in order: {'yes' if complete else 'NO'}")
        print()

    # ------------------------------------------------------------ lines per second

    def burst(self, a, b, pipe, count, pipelined):
        """Types count lines into B. Returns seconds from the first request to the last line
        shown on A, seconds of typing, whether A shows every line in order, CPU seconds of
        A and B, and the most threads B had."""
        self.clear(a, b)
        wanted = [f"[B] {i:03d}" for i in range(count)]
        last = wanted[-1]
        a_pid, b_pid = a.app.process.pid, b.app.process.pid
        a_cpu, b_cpu = cpu_seconds(a_pid), cpu_seconds(b_pid)
        threads = thread_count(b_pid)
        started = now()
        if pipelined:
            pipe.type_all(b.hwnd, LOCAL_ENTRY, [f"{i:03d}\n" for i in range(count)])
        else:
            for i in range(count):
                b.type(LOCAL_ENTRY, f"{i:03d}\n")
        typed = now()
        while True:
            text = a.text(REMOTE_AREA)
            threads = max(threads, thread_count(b_pid))
            if text.rsplit("\n", 1)[-1] == last:
                break
            if now() - started > 60:
                raise AutomationError(f"{last!r} not shown after 60 s; last text ends {text[-60:]!r}")
            time.sleep(0.001)
        done = now()
        complete = a.text(REMOTE_AREA).split("\n") == wanted
        cpu = (cpu_seconds(a_pid) - a_cpu, cpu_seconds(b_pid) - b_cpu)
        return done - started, typed - started, complete, cpu, threads

    def throughput(self, a, b):
        count = self.args.burst
        print(f"2. One-way line rate: bursts of {count} lines \"nnn\" typed into B as fast as possible,")
        print("   timed from the first 'type' request to the answer of the first 'text' request (A is")
        print(f"   polled every 1 ms) whose last line is the burst's last line, \"[B] {count - 1:03d}\".")
        print(f"   A's area keeps at most {REMOTE_LIMIT} characters and cuts off text beyond, so a burst is")
        print(f"   sized to fit whole ({count} x 8 - 1 = {count * 8 - 1} chars); after each burst A's area")
        print("   must hold exactly the burst's lines in order, then both areas are cleared (command 281).")
        print("   pipelined: all requests written at once, answers read after (B's own pace);")
        print("   one at a time: each 'type' request waits for its answer (the automation client's pace).")
        print()
        print("   CPU ms: user + system time of each copy during the burst (10 ms ticks); B threads:")
        print("   most threads B had at a poll (typed lines leave in order from one sending thread).")
        print()
        print(f"   {'burst':<18}{'lines/s':>8}{'total':>9}{'typing':>8}{'A CPU':>9}{'B CPU':>9}"
              f"{'B threads':>10}  complete")
        print(f"   {'':<18}{'':>8}{'ms':>9}{'ms':>8}{'ms':>9}{'ms':>9}")
        summary = {}
        pipe = Pipeline(b.app.socket_path)
        for pipelined, rounds in ((True, self.args.bursts), (False, 2)):
            label = "pipelined" if pipelined else "one at a time"
            rates = []
            for r in range(rounds):
                total, typing, complete, cpu, threads = self.burst(a, b, pipe, count, pipelined)
                rates.append(count / total)
                print(f"   {label + ' #' + str(r + 1):<18}{count / total:>8.0f}{ms(total):>9.1f}"
                      f"{ms(typing):>8.1f}{ms(cpu[0]):>9.0f}{ms(cpu[1]):>9.0f}{threads:>10}"
                      f"  {'yes' if complete else 'NO'}")
            summary[label] = statistics.median(rates)
        pipe.close()
        print("   median lines/s: " + ", ".join(f"{k} {v:.0f}" for k, v in summary.items()))
        print()

    def run(self):
        a = self.args
        load = os.getloadavg()
        print("Benchmark of the chat program vantrel (figures only; nothing here is a pass/fail test)")
        print(f"   {os.cpu_count()} CPUs, Linux {os.uname().release}, QT_QPA_PLATFORM=offscreen, "
              f"private network namespace (loopback only)")
        print(f"   load average at start: {load[0]:.2f} {load[1]:.2f} {load[2]:.2f}"
              " (other work on the machine shows in the figures)")
        print()
        if not a.startup_only:
            a_main, b_main = self.connect_pair()
            self.latency(a_main, b_main)
            self.throughput(a_main, b_main)
            for app in self.running:
                app.kill()
            self.running = []
        self.startup()
        load = os.getloadavg()
        print(f"   load average at the end: {load[0]:.2f} {load[1]:.2f} {load[2]:.2f}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--vantrel", required=True)
    parser.add_argument("--minimal-qt", required=True)
    parser.add_argument("--minimal-window", required=True)
    parser.add_argument("--lines", type=int, default=200, help="lines of the latency run")
    parser.add_argument("--burst", type=int, default=500, help="lines of one burst (at most 500: the area holds 4096)")
    parser.add_argument("--bursts", type=int, default=4, help="pipelined bursts")
    parser.add_argument("--starts", type=int, default=10, help="counted starts of each program")
    parser.add_argument("--startup-only", action="store_true", help="only the start-up figures")
    args = parser.parse_args()
    if not 1 <= args.burst <= 500:  # 500 lines of "[B] nnn" fill 3999 of the area's 4096 characters
        parser.error("--burst takes 1 to 500 lines")
    if args.lines < 1 or args.lines > 400 or args.starts < 1 or args.bursts < 1:
        parser.error("--lines takes 1 to 400, --starts and --bursts at least 1")
    bench = Bench(args)
    try:
        bench.run()
    finally:
        bench.cleanup()


if __name__ == "__main__":
    main()
