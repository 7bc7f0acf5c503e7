# SPDX-License-Identifier: MIT
"""Fixtures for driving real copies of the chat program.

Each copy runs in a folder of its own (its profile "VANTREL.INI" lies there)
with its own key folder. The tests run inside a network namespace of their
own (see run_in_netns.sh) that has nothing but the loopback interface, so the
program finds no dial-up or network interface, listens on every address and
partners reach each other at 127.0.0.1.
"""

import os
import subprocess
import sys
import tempfile

import pytest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "support"))
# The program's own ids, written by the build (CHAT_IDS_DIR names the folder).
sys.path.insert(0, os.environ.get("CHAT_IDS_DIR", os.path.join(os.path.dirname(__file__), "ids")))
from automation import App, end_all, wait_until  # noqa: E402
import chat_ids as ids  # noqa: E402

MAIN = ids.MainWindowId
REMOTE_AREA, LOCAL_ENTRY, LISTEN_BUTTON, ECHO_BUTTON = ids.RemoteArea, ids.LocalEntry, ids.ListenButton, ids.EchoButton
MONITOR_BUTTON, STATUS_LINE = ids.MonitorButton, ids.StatusLine
CMD_MANUAL_CONNECT, CMD_PORTS, CMD_ACCOUNT, CMD_REMOTE_INFO = (ids.CmdManualConnect, ids.CmdPortSettings,
                                                               ids.CmdAccountSettings, ids.CmdRemoteInfo)
CMD_MISC, CMD_WAKE_UP, CMD_DISCONNECT, CMD_PGP = ids.CmdMiscSettings, ids.CmdWakeUp, ids.CmdDisconnect, ids.CmdPgpSettings


def vantrel_binary():
    binary = os.environ.get("VANTREL")
    if not binary:
        pytest.skip("VANTREL is not set")
    return binary


class Copy:
    """One running copy of the chat program and its main frame."""

    def __init__(self, app, folder):
        self.app = app
        self.folder = folder
        self.main = app.wait_window(dialog=MAIN, kind="frame")

    def profile_bytes(self):
        with open(os.path.join(self.folder, "VANTREL.INI"), "rb") as f:
            return f.read()

    def configure(self, nickname=None, reply_name=None, ports=None):
        """Sets the nickname and reply-to name (account dialog) and the
        receiving, transmitting and file ports (port dialog), as a user would."""
        if nickname is not None or reply_name is not None:
            self.main.command(CMD_ACCOUNT)
            dialog = self.app.wait_window(dialog=ids.AccountSettingsDialogId)
            if nickname is not None:
                dialog.set_text(ids.AccountNickname, nickname)
            if reply_name is not None:
                dialog.set_text(ids.AccountReplyName, reply_name)
            dialog.click(ids.AccountSave)
            self.app.wait_no_window(dialog=ids.AccountSettingsDialogId)
        if ports is not None:
            self.main.command(CMD_PORTS)
            dialog = self.app.wait_window(dialog=ids.PortSettingsDialogId)
            for control, value in zip((ids.PortReceive, ids.PortTransmit, ids.PortFile), ports):
                dialog.set_text(control, str(value))
            dialog.click(ids.PortSave)
            self.app.wait_no_window(dialog=ids.PortSettingsDialogId)

    def listen(self):
        # The button reads "Listen ON" at once; the status line changes when
        # the listening socket is really there.
        self.main.click(LISTEN_BUTTON)
        self.main.wait_text(STATUS_LINE, lambda t: t.startswith("Listening for connection"))
        self.main.wait_text(LISTEN_BUTTON, "Listen ON")

    def manual_connect(self, address):
        self.main.command(CMD_MANUAL_CONNECT)
        dialog = self.app.wait_window(dialog=ids.ManualConnectDialogId)
        dialog.set_text(ids.ManualConnectAddress, address)
        dialog.click(ids.ManualConnectButton)
        self.app.wait_no_window(dialog=ids.ManualConnectDialogId)

    def wait_connected(self, timeout=15):
        self.main.wait_text(LISTEN_BUTTON, "Connected!", timeout=timeout)

    def say(self, text):
        self.main.type(LOCAL_ENTRY, text + "\n")

    def remote_lines(self):
        return self.main.text(REMOTE_AREA).split("\n")

    def wait_remote_line(self, line, timeout=10):
        return self.main.wait_text(REMOTE_AREA, lambda t: line in t.split("\n"), timeout=timeout)

    def wait_title_seen(self, text, timeout=10):
        return wait_until(lambda: text in self.main.title_history(), timeout, f"title {text!r}")


@pytest.fixture
def start_copy(tmp_path):
    """start_copy(name, args=(), folder=None, env=None) starts a copy in its own
    folder; env adds to its environment."""
    binary = vantrel_binary()
    running = []

    def start(name, args=(), folder=None, env=None):
        folder = folder or str(tmp_path / name)
        os.makedirs(folder, exist_ok=True)
        full_env = {"XDG_CONFIG_HOME": os.path.join(folder, "config"),
                    "XDG_RUNTIME_DIR": str(tmp_path / "runtime")}
        full_env.update(env or {})
        os.makedirs(full_env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
        app = App.start([binary, *args], cwd=folder, env=full_env)
        running.append(app)
        return Copy(app, folder)

    yield start
    reports = end_all(running)
    # A sanitizer build reports into the program's own output.
    assert not reports, "sanitizer report:\n" + "\n".join(reports)


def start_pair(start_copy, ann_ports=(7001, 7002, 7003), bob_ports=(7002, 7001, 7003)):
    """Starts Ann and Bob, both named, and connects them. Ports are (receive,
    transmit, file) of each."""
    ann = start_copy("ann")
    bob = start_copy("bob")
    ann.configure(nickname="Ann", reply_name="Ann", ports=ann_ports)
    bob.configure(nickname="Bob", reply_name="Bob", ports=bob_ports)
    connect_pair(ann, bob)
    return ann, bob


def connect_pair(ann, bob):
    """Ann listens, Bob connects to 127.0.0.1 at his transmitting port."""
    ann.listen()
    bob.manual_connect("127.0.0.1")
    bob.wait_connected()
    ann.wait_connected()
    # The session is set up once both greetings have named the partners and
    # the "connected" tones have sounded.
    ann.main.wait_text(None, "Vantrel     Connected to Bob at 127.0.0.1")
    bob.main.wait_text(None, "Vantrel     Connected to Ann at 127.0.0.1")
    for side in (ann, bob):
        wait_until(lambda: len(side.app.tones()) >= 3, 5, "the connected tones")


@pytest.fixture
def pair(start_copy):
    """Ann listens on 7001, Bob connects to it; both named."""
    return start_pair(start_copy)


@pytest.fixture
def link_emulator():
    """link_emulator(listen, to, delay_ms, rate_mbit) starts the link emulator
    (LINK_EMULATOR names it) relaying 127.0.0.1:listen to 127.0.0.1:to."""
    binary = os.environ.get("LINK_EMULATOR")
    if not binary:
        pytest.skip("LINK_EMULATOR is not set")
    running = []

    def start(listen, to, delay_ms=25, rate_mbit=100):
        process = subprocess.Popen([binary, "--listen", str(listen), "--to", str(to), "--delay-ms", str(delay_ms),
                                    "--rate-mbit", str(rate_mbit)], stdout=subprocess.PIPE, text=True)
        running.append(process)
        assert process.stdout.readline().strip() == f"listening on {listen}"
        return process

    yield start
    for process in running:
        process.terminate()
        assert process.wait(timeout=10) == 0
