# SPDX-License-Identifier: MIT
"""Fixtures for driving real copies of the mail checker against private
Dovecot servers (tests/support/servers/mail_servers.py) on 127.0.0.1.

Each copy runs in a folder of its own, where its profile "COURLET.INI" lies;
a test writes the settings it needs there before the start (the password in
the plain form earlier versions stored, which the program takes and seals
at its next save) or enters them through the Settings dialog.
"""

import os
import shutil
import struct
import sys
import tempfile
import threading

import pytest

HERE = os.path.dirname(__file__)
sys.path.insert(0, os.path.join(HERE, "..", "..", "support"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "support", "servers"))
sys.path.insert(0, os.environ.get("COURLET_IDS_DIR", os.path.join(HERE, "ids")))
from automation import App, end_all, wait_until  # noqa: E402
from connection_server import ConnectionServer  # noqa: E402
from ini_values import byte_array_value, escape_bytes, quoted_string  # noqa: E402
from mail_servers import TEST_PASSWORD, Dovecot, ThrowawayCa  # noqa: E402
import courlet_ids as ids  # noqa: E402

MAIL_TUNE = [(900, 50), (1200, 50), (1500, 50), (900, 50), (1200, 50), (1500, 50)]
HAIL_TUNE = [(1200, 50), (1800, 100), (2000, 200), (1800, 150), (1200, 50)]
CYAN, RED, WHITE = 0x00FFFF, 0xFF0000, 0xFFFFFF

# The block's words by name, in their order (the remaining 9 are reserved).
FIELDS = ["WindowX", "WindowY", "WindowWidth", "WindowHeight", "AutocheckSeconds", "StartupMode",
          "MinimizeAtStartup", "NotifyWhen", "NotifyMethod", "PopupAutoclose", "PopupAutocloseSeconds",
          "PopupSuspended", "SuspendMinutes", "PopupBeep", "StartProgramOnNotify", "StartPreviewOnNotify",
          "MaxLinesToDownload", "QueryOnPreviewOpen", "FloatToTop", "HailDetection", "HailAction"]
DEFAULTS = dict(zip(FIELDS, [50, 50, 300, 85, 60, 0, 0, 1, 1, 0, 6, 0, 10, 0, 0, 0, 50, 1, 0, 0, 0]))
TEXT_KEYS = {"MailServer": "MAILSERVER", "UserName": "USERNAME", "Password": "MPW", "WaveFile": "Wave",
             "MailProgram": "mprog", "MailProgramArgs": "mprogargs", "ChatFolder": "FQQLPATH"}

# NotifyMethod values.
NONE, BEEP, FLASH, POPUP, WAVE = range(5)


def courlet_binary():
    binary = os.environ.get("COURLET")
    if not binary:
        pytest.skip("COURLET is not set")
    return binary


def write_profile(folder, **settings):
    """COURLET.INI with the block and strings given (others at their defaults)."""
    words = [settings.get(name, DEFAULTS[name]) for name in FIELDS] + [0] * 9
    lines = ["[Courlet]", "WINPOS=" + escape_bytes(struct.pack("<30i", *words)), "", "[COURLET]"]
    for field, key in TEXT_KEYS.items():
        lines.append("%s=%s" % (key, quoted_string(settings.get(field, ""))))
    with open(os.path.join(folder, "COURLET.INI"), "w", encoding="latin-1") as f:
        f.write("\n".join(lines) + "\n")


def read_block(folder):
    with open(os.path.join(folder, "COURLET.INI"), encoding="latin-1") as f:
        text = f.read()
    raw = byte_array_value(text, "Courlet", "WINPOS")
    assert raw is not None and len(raw) == 120
    return dict(zip(FIELDS, struct.unpack("<30i", raw)[:21])), text


class Checker:
    """One running copy of the mail checker and its window."""

    def __init__(self, app, folder):
        self.app = app
        self.folder = folder
        self.frame = app.wait_window(dialog=ids.CheckerWindowId, kind="frame")

    def status(self):
        return self.frame.text(ids.CheckerStatus)

    def wait_status(self, expected, timeout=20):
        return self.frame.wait_text(ids.CheckerStatus, expected, timeout=timeout)

    def colors(self):
        return self.frame.color_history(ids.CheckerStatus)

    def background(self):
        return self.frame.colors(ids.CheckerStatus)[1]

    def menu(self, item):
        self.frame.menu(item)

    def check_now(self):
        self.menu(ids.CmdCheckNow)

    def wait_check_done(self, expected, timeout=20):
        """Waits for the status after a check and for the status colour to be back."""
        self.wait_status(expected, timeout)
        wait_until(lambda: self.background() == RED, 10, "the status back to red")


@pytest.fixture(scope="module")
def servers():
    """A plain Dovecot and one with STLS and TLS on its own port (the CA's certificate names localhost)."""
    folder = tempfile.mkdtemp(prefix="courlet-servers-")  # Dovecot's own users must reach it
    os.chmod(folder, 0o755)
    ca = ThrowawayCa(folder)
    plain = Dovecot(folder).start()
    tls = Dovecot(folder, ca=ca)
    tls.pop3s_port = 995  # TLS from the first byte is the checker's rule for port 995 (root in our namespace)
    tls.start()
    yield {"ca": ca, "plain": plain, "tls": tls}
    for server in (plain, tls):
        if server.process is not None and server.process.poll() is None:
            server.process.terminate()
    plain.stop()
    tls.stop()
    shutil.rmtree(folder, ignore_errors=True)


def empty_mailbox(server, user):
    for sub in ("new", "cur"):
        folder = os.path.join(server.maildir(user), sub)
        for name in os.listdir(folder):
            os.remove(os.path.join(folder, name))


def fill_mailbox(server, user, count, hail_at=None, marker="&&$~VANTRELMSG~$&&"):
    """Empties the mailbox and delivers count messages; message hail_at (1-based) is a hail."""
    empty_mailbox(server, user)
    for n in range(1, count + 1):
        subject = marker + "10.0.0.%d" % n if n == hail_at else "Message %d" % n
        server.deliver(user, ("From: sender@example.org\r\nSubject: %s\r\n\r\nBody %d\r\n" % (subject, n)).encode())


def account(server, user):
    return {"MailServer": "127.0.0.1:%d" % server.port, "UserName": user, "Password": TEST_PASSWORD}


@pytest.fixture
def start_checker(tmp_path):
    """start_checker(name="ann", env=None, **settings) writes the profile
    (unless settings is None) and starts a copy in its own folder."""
    binary = courlet_binary()
    running = []

    def start(name="ann", env=None, profile=True, **settings):
        folder = str(tmp_path / name)
        os.makedirs(folder, exist_ok=True)
        if profile:
            write_profile(folder, **settings)
        full_env = {"XDG_CONFIG_HOME": os.path.join(folder, "config"),
                    "XDG_RUNTIME_DIR": str(tmp_path / "runtime")}
        full_env.update(env or {})
        os.makedirs(full_env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
        app = App.start([binary], cwd=folder, env=full_env)
        running.append(app)
        return Checker(app, folder)

    yield start
    reports = end_all(running, show_output=True)
    assert not reports, "sanitizer report:\n" + "\n".join(reports)


class ScriptedServer:
    """A POP3 stand-in on 127.0.0.1 that misbehaves: `script(server, conn)`
    runs for each connection. It records when a client's connection ended."""

    def __init__(self, script, host="127.0.0.1"):
        self.script = script
        self.connections = 0  # guarded by _lock
        self.closed = threading.Event()
        self.received = []
        self._lock = threading.Lock()
        self._server = ConnectionServer(self._run, host=host)
        self.port = self._server.port

    def _run(self, conn):
        with self._lock:
            self.connections += 1
        self.script(self, conn)

    @staticmethod
    def lines(conn):
        """The lines the client sends (without CR LF), until it closes."""
        data = b""
        while True:
            chunk = conn.recv(4096)
            if not chunk:
                return
            data += chunk
            while b"\r\n" in data:
                line, data = data.split(b"\r\n", 1)
                yield line

    def wait_closed(self, conn):
        """Reads until the client closes; records it."""
        conn.settimeout(60)
        while True:
            data = conn.recv(4096)
            if not data:
                self.closed.set()
                return
            self.received.append(data)

    def stop(self):
        self._server.close()


@pytest.fixture
def scripted_server():
    made = []

    def make(script):
        server = ScriptedServer(script)
        made.append(server)
        return server

    yield make
    for server in made:
        server.stop()


def recording_program(folder, name, record):
    """An executable script `folder/name` that writes its arguments (one a
    line) and its working directory into `record`."""
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, name)
    with open(path, "w") as f:
        f.write("#!/usr/bin/python3\nimport os, sys\n"
                "with open(%r, 'w') as f:\n    f.write(os.getcwd() + '\\n' + '\\n'.join(sys.argv[1:]))\n" % record)
    os.chmod(path, 0o755)
    return path


def recorded(record, timeout=10):
    """(working directory, [arguments]) once the recording program has run."""
    wait_until(lambda: os.path.exists(record) and open(record).read(), timeout, "the program's record")
    lines = open(record).read().split("\n")
    return lines[0], lines[1:]
