# SPDX-License-Identifier: MIT
"""What a partner can make the program do is bounded: the threads it runs,
the text RemoteArea holds, and the end of a session happens once."""

import threading

from conftest import LISTEN_BUTTON, REMOTE_AREA, STATUS_LINE, wait_until
from test_scripted_partner import connect_to, read_messages

GREETING = b"1.2.3.4<Eve>***  You have connected to Eve  ***\0"
WAKE_UP = b"1.2.3.4<qiletfilter10>\0"
ECHO_REQUEST = b"1.2.3.4<qiletfilter02>\0"
DISCONNECT_TONES = [(800, 100), (1200, 50)]


def thread_count(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("Threads:"):
                return int(line.split()[1])
    return 0


class ThreadWatch:
    """Samples a process's thread count until stopped; keeps the highest."""

    def __init__(self, pid):
        self.pid = pid
        self.highest = thread_count(pid)
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _run(self):
        while not self._stop.wait(0.005):
            self.highest = max(self.highest, thread_count(self.pid))

    def stop(self):
        self._stop.set()
        self._thread.join()
        return self.highest


def wait_for_echo_reply(sock, timeout=60):
    """Reads what the program sends until the echo reply: everything sent
    before the echo request has been taken by then."""
    sock.settimeout(timeout)
    data = b""
    while b"<qiletfilter03>\0" not in data:
        chunk = sock.recv(65536)
        assert chunk, "the program closed the connection"
        data += chunk
    return data


def test_a_flood_of_lines_and_wake_ups_runs_a_bounded_number_of_threads(start_copy):
    ann = start_copy("ann")
    ann.configure(ports=(7401, 7402, 7403))
    ann.listen()
    sock = connect_to(ann, 7401)
    try:
        sock.sendall(GREETING)
        read_messages(sock, 1)  # the greeting back
        ann.main.wait_text(None, "Vantrel     Connected to Eve at 127.0.0.1")
        idle = thread_count(ann.app.process.pid)
        watch = ThreadWatch(ann.app.process.pid)
        burst = b"".join(b"1.2.3.4<Eve>line %d\0" % i + (WAKE_UP if i % 10 == 0 else b"")
                         for i in range(10000))
        sock.sendall(burst + ECHO_REQUEST)
        replies = wait_for_echo_reply(sock)
        highest = watch.stop()
        print(f"threads during the flood: idle {idle}, highest {highest}")
        # One dispatcher and one sending thread per connection, one thread per
        # kind of notice playing: a handful, whatever the partner sends.
        assert highest <= idle + 8, f"{highest} threads (idle {idle})"
        # Every wake-up is still answered, in one piece each.
        sock.settimeout(30)
        while replies.count(b"<qiletfilter09>\0") < 1000:
            chunk = sock.recv(65536)
            assert chunk, "the program closed the connection"
            replies += chunk
        ann.wait_remote_line("[Eve] line 9999", timeout=60)
        # The wake-up notice played while the others arrived absorbed them: the
        # title is back to normal in seconds, not after a thousand notices.
        ann.main.wait_text(None, "Vantrel     Connected to Eve at 127.0.0.1", timeout=15)
    finally:
        sock.close()


def test_remote_area_always_shows_the_newest_lines(start_copy):
    ann = start_copy("ann")
    ann.configure(ports=(7411, 7412, 7413))
    ann.listen()
    sock = connect_to(ann, 7411)
    try:
        sock.sendall(GREETING)
        lines = [f"[Eve] {i:03d} " + "x" * 60 for i in range(300)]
        sock.sendall(b"".join(b"1.2.3.4<Eve>" + line[6:].encode() + b"\0" for line in lines))
        ann.wait_remote_line(lines[-1])
        shown = ann.remote_lines()
        assert shown[-300:] == lines
        # Far more than RemoteArea keeps: the oldest lines go, the newest show.
        long_lines = [f"[Eve] long {i:03d} " + "y" * 3000 for i in range(300)]
        sock.sendall(b"".join(b"1.2.3.4<Eve>" + line[6:].encode() + b"\0" for line in long_lines))
        ann.wait_remote_line(long_lines[-1], timeout=60)
        shown = ann.remote_lines()
        assert shown[-1] == long_lines[-1]
        assert lines[0] not in shown
        assert len(ann.main.text(REMOTE_AREA)) <= 250000
    finally:
        sock.close()


def test_disconnect_plays_its_tones_once(start_copy):
    ann = start_copy("ann")
    ann.configure(ports=(7421, 7422, 7423))
    rounds = 6
    for _ in range(rounds):
        ann.listen()
        sock = connect_to(ann, 7421)
        try:
            sock.sendall(GREETING)
            read_messages(sock, 1)
            ann.main.click(LISTEN_BUTTON)
            ann.app.wait_box().answer("ok")
            ann.main.wait_text(LISTEN_BUTTON, "Listen OFF")
            ann.main.wait_text(STATUS_LINE, lambda t: not t.startswith("Listening"))
        finally:
            sock.close()
    # One more round trip through the window after the last disconnect.
    ann.listen()
    # The connected tones may still sound when the disconnect comes; only the
    # end of a session plays 800 Hz.
    tones = ann.app.tones()
    assert tones.count(DISCONNECT_TONES[0]) == rounds, tones
    assert tones.count(DISCONNECT_TONES[1]) >= rounds
