# SPDX-License-Identifier: MIT
"""MB/s of a file sent between two real copies of the chat program.

Run through scripts/bench-transfer.sh inside a network namespace with only
the loopback interface (as the end-to-end tests are). One copy offers the
file, the other accepts it as the accept dialog proposes; the figure is the
file's size over the time from the first received bytes showing up beside the
target to the whole file standing under its name. Figures only.

With --link-emulator the offering copy's file connection goes through the
link emulator (--delay-ms each way, --rate-mbit); the chat connection goes
straight.

    bench_transfer_programs.py --vantrel BIN [--mib N] [--runs N]
                               [--link-emulator BIN [--delay-ms MS] [--rate-mbit MBIT]]
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import automation  # noqa: E402
from automation import App, wait_until  # noqa: E402

MAIN = 256
LISTEN_BUTTON, STATUS_LINE, INCOMING_FILE = 1002, 1009, 1008
CMD_MANUAL_CONNECT, CMD_PORTS, CMD_SEND_FILE = 263, 266, 275

automation.POLL_INTERVAL = 0.001


def start(binary, folder):
    os.makedirs(folder)
    env = {"XDG_CONFIG_HOME": os.path.join(folder, "config"), "XDG_RUNTIME_DIR": folder,
           "QT_QPA_PLATFORM": "offscreen"}
    app = App.start([binary], cwd=folder, env=env)
    return app, app.wait_window(dialog=MAIN, kind="frame")


def ports(app, main, receive, transmit, file_port):
    main.command(CMD_PORTS)
    dialog = app.wait_window(dialog=262)
    for control, value in zip((1003, 1002, 1004), (receive, transmit, file_port)):
        dialog.set_text(control, str(value))
    dialog.click(1000)
    app.wait_no_window(dialog=262)


def one_run(sender, receiver, source, folder, size):
    (s_app, s_main), (r_app, r_main) = sender, receiver
    s_main.menu(CMD_SEND_FILE)
    s_app.wait_window(kind="file_dialog")
    s_app.answer_file_dialog(source)
    wait_until(lambda: r_main.enabled(INCOMING_FILE), 10, "the offer")
    r_main.click(INCOMING_FILE)
    r_app.wait_window(kind="file_dialog")
    target = os.path.join(folder, os.path.basename(source))
    r_app.file_dialog_ok()
    # The file arrives under a temporary name beside the target first.
    partial = target + ".part"
    deadline = time.monotonic() + 30
    while not (os.path.exists(partial) and os.path.getsize(partial) > 0):
        if time.monotonic() > deadline:
            raise RuntimeError("no data arrived")
        time.sleep(0.001)
    begin = time.perf_counter()
    while not (os.path.exists(target) and os.path.getsize(target) == size):
        if time.perf_counter() - begin > 300:
            raise RuntimeError("the transfer did not end")
        time.sleep(0.01)
    seconds = time.perf_counter() - begin
    wait_until(lambda: "File successfully received!" in r_main.title_history(), 30, "the verdict")
    wait_until(lambda: r_main.title.startswith("Vantrel") and s_main.title.startswith("Vantrel"), 30,
               "the normal titles")
    os.remove(target)
    return seconds


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--vantrel", required=True)
    parser.add_argument("--mib", type=int, default=256)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--link-emulator")
    parser.add_argument("--delay-ms", type=float, default=25)
    parser.add_argument("--rate-mbit", type=float, default=100)
    args = parser.parse_args()
    size = args.mib * 1024 * 1024
    work = tempfile.mkdtemp(prefix="bench-programs-")
    try:
        source = os.path.join(work, "source.bin")
        with open(source, "wb") as f:
            for _ in range(args.mib):
                f.write(os.urandom(1024 * 1024))
        emulator = None
        ann_file_port = 7403
        if args.link_emulator:
            ann_file_port = 7413
            emulator = subprocess.Popen([args.link_emulator, "--listen", str(ann_file_port), "--to", "7403",
                                         "--delay-ms", str(args.delay_ms), "--rate-mbit", str(args.rate_mbit)],
                                        stdout=subprocess.PIPE, text=True)
            if emulator.stdout.readline().strip() != f"listening on {ann_file_port}":
                raise RuntimeError("the link emulator did not start")
        ann = start(args.vantrel, os.path.join(work, "ann"))
        bob = start(args.vantrel, os.path.join(work, "bob"))
        try:
            ports(*ann, 7401, 7402, ann_file_port)
            ports(*bob, 7402, 7401, 7403)
            ann[1].click(LISTEN_BUTTON)
            ann[1].wait_text(STATUS_LINE, lambda t: t.startswith("Listening for connection"))
            bob[1].command(CMD_MANUAL_CONNECT)
            dialog = bob[0].wait_window(dialog=261)
            dialog.set_text(1002, "127.0.0.1")
            dialog.click(1003)
            for _, main_window in (ann, bob):
                main_window.wait_text(LISTEN_BUTTON, "Connected!", timeout=15)
                wait_until(lambda w=main_window: w.title.startswith("Vantrel     Connected"), 15, "greeting")
            seconds = [one_run(ann, bob, source, os.path.join(work, "bob"), size)
                       for _ in range(args.runs)]
        finally:
            ann[0].kill()
            bob[0].kill()
            if emulator is not None:
                emulator.terminate()
                emulator.wait(timeout=10)
        mb = size / 1e6
        seconds.sort()
        label = "two programs" + (" over the link emulator" if args.link_emulator else "")
        print(f"{label:<14} best {mb / seconds[0]:9.1f} MB/s   median "
              f"{mb / statistics.median(seconds):9.1f} MB/s   ({len(seconds)} runs)")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
