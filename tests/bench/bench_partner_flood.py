# SPDX-License-Identifier: MIT
"""What a flood of partner lines costs the receiving window.

Run through scripts/bench-chat.sh (--flood-only for this part alone) inside a
network namespace with only the loopback interface. A scripted partner
connects to a real copy of the chat program and sends a burst of lines in one
go; the figure is the time from the first byte sent to the copy's counter of
lines shown in RemoteArea (the automation request "lines_appended") reaching
the burst's end. Meanwhile a second automation connection sends "ping"
requests back to back, and the slowest answer tells how long the window was
deaf. Bursts go into an empty area, then into a full one (the oldest lines
go as new ones come), so the two rates tell whether showing a line costs
more when the area holds more. A program without the counter is timed by
asking for the area's text every 20 ms instead. Figures only.

    bench_partner_flood.py --vantrel BIN [--lines N] [--bursts N]
"""

import argparse
import json
import os
import shutil
import socket
import statistics
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import automation  # noqa: E402
from automation import App, AutomationError, wait_until  # noqa: E402

MAIN = 256
REMOTE_AREA, LISTEN_BUTTON, STATUS_LINE = 1000, 1002, 1009
CMD_PORTS, CMD_CLEAR_REMOTE = 266, 281
PORT = 7501

now = time.perf_counter
automation.POLL_INTERVAL = 0.001


class Pinger(threading.Thread):
    """Pings the program back to back on a connection of its own while running."""

    def __init__(self, socket_path):
        super().__init__(daemon=True)
        self._sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self._sock.connect(socket_path)
        self._reader = self._sock.makefile("rb")
        self._halt = threading.Event()
        self.times = []

    def run(self):
        n = 0
        while not self._halt.is_set():
            n += 1
            t = now()
            self._sock.sendall(json.dumps({"op": "ping", "id": n}).encode() + b"\n")
            if not json.loads(self._reader.readline()).get("ok"):
                raise AutomationError("ping failed")
            self.times.append(now() - t)
            time.sleep(0.002)

    def stop(self):
        self._halt.set()
        self.join()
        self._reader.close()
        self._sock.close()


def shown_count(main):
    """The counter of lines shown, or None when the program has none."""
    try:
        return main.app.request("lines_appended", hwnd=main.hwnd, control=REMOTE_AREA)["count"]
    except AutomationError:
        return None


def one_burst(main, sock, count, start_at):
    wanted = [f"[Eve] flood {start_at + i:06d}" for i in range(count)]
    payload = b"".join(f"10.1.1.1<Eve>flood {start_at + i:06d}\0".encode() for i in range(count))
    base = shown_count(main)
    pinger = Pinger(main.app.socket_path)
    pinger.start()
    time.sleep(0.05)
    started = now()
    sock.sendall(payload)
    while True:
        if base is not None:
            if shown_count(main) >= base + count:
                break
            time.sleep(0.001)
        else:
            if main.text(REMOTE_AREA).rsplit("\n", 1)[-1] == wanted[-1]:
                break
            time.sleep(0.02)
        if now() - started > 120:
            raise RuntimeError("the burst was not shown in 120 s")
    seconds = now() - started
    time.sleep(0.05)
    pinger.stop()
    lines = main.text(REMOTE_AREA).split("\n")
    whole = lines[-count:] == wanted
    return seconds, pinger.times, whole, len("\n".join(lines))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--vantrel", required=True)
    parser.add_argument("--lines", type=int, default=10000)
    parser.add_argument("--bursts", type=int, default=2, help="bursts into the full area after the first")
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="bench-flood-")
    try:
        folder = os.path.join(work, "a")
        os.makedirs(folder)
        env = {"XDG_CONFIG_HOME": os.path.join(folder, "config"), "XDG_RUNTIME_DIR": work,
               "QT_QPA_PLATFORM": "offscreen"}
        app = App.start([args.vantrel], cwd=folder, env=env)
        try:
            main_window = app.wait_window(dialog=MAIN, kind="frame")
            main_window.command(CMD_PORTS)
            dialog = app.wait_window(dialog=262)
            for control, value in zip((1003, 1002, 1004), (PORT, PORT + 1, PORT + 2)):
                dialog.set_text(control, str(value))
            dialog.click(1000)
            app.wait_no_window(dialog=262)
            main_window.click(LISTEN_BUTTON)
            main_window.wait_text(STATUS_LINE, lambda t: t.startswith("Listening for connection"))
            sock = socket.create_connection(("127.0.0.1", PORT), timeout=10)
            sock.sendall(b"000.00.00.000<Eve>***  You have connected to Eve  ***\0")
            wait_until(lambda: main_window.title.startswith("Vantrel     Connected to Eve"), 15, "the greeting")
            counted = shown_count(main_window) is not None
            load = os.getloadavg()
            print(f"Partner flood: {args.lines} lines \"[Eve] flood nnnnnn\" sent in one go by a scripted partner"
                  f" (load average {load[0]:.2f}; {os.cpu_count()} CPUs)")
            print("   timed by " + ("the counter of shown lines (lines_appended)" if counted
                                    else "the area's text, asked for every 20 ms (no counter in this program)"))
            print(f"   {'burst':<26}{'lines/s':>9}{'total ms':>10}{'ping max ms':>13}{'ping p99 ms':>13}"
                  f"{'area chars':>12}  whole")
            rates = []
            for burst in range(args.bursts + 1):
                seconds, pings, whole, chars = one_burst(main_window, sock, args.lines, burst * args.lines)
                pings.sort()
                p99 = pings[min(len(pings) - 1, int(len(pings) * 0.99))]
                label = "into an empty area" if burst == 0 else f"into a full area #{burst}"
                rates.append(args.lines / seconds)
                print(f"   {label:<26}{args.lines / seconds:>9.0f}{seconds * 1000:>10.1f}"
                      f"{max(pings) * 1000:>13.1f}{p99 * 1000:>13.1f}{chars:>12}  {'yes' if whole else 'NO'}")
            full = statistics.median(rates[1:]) if len(rates) > 1 else rates[0]
            print(f"   full area / empty area (lines/s): {full / rates[0]:.2f}")
            sock.close()
        finally:
            app.kill()
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
