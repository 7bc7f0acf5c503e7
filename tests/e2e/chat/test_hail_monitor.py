# SPDX-License-Identifier: MIT
"""Receiving hails end to end: a real copy's monitor checks a mailbox served
by a private Dovecot (plain text and TLS), takes the hails out of it, shows
the prompt and keeps the hail log; a POP3 stand-in on another address of the
machine without encryption, which gets no password until the account allows
it; and the whole loop, one copy hailing another through the test SMTP server
into the other's mailbox. The monitor's failures (each refusal, silent
servers, the brief QUIT after a failure, a hail fetched again, old-style
hails) are unit tables over a scripted server in memory
(tests/chat/mail_hail/mail_hail_monitor_test.cpp)."""

import os
import shutil
import subprocess
import sys
import tempfile
import threading

import pytest

from conftest import CMD_ACCOUNT, LISTEN_BUTTON, MONITOR_BUTTON, STATUS_LINE, ids, wait_until
from hailing import write_list
from test_mail_hail import hail

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "support", "servers"))
from connection_server import ConnectionServer  # noqa: E402
from mail_servers import TEST_PASSWORD, Dovecot, SmtpServer, ThrowawayCa  # noqa: E402

PROMPT, LOG_LIST = ids.HailPromptDialogId, ids.HailLogDialogId
PLAIN_REFUSED = "Password not sent: the mail server offers no encryption!"


def hail_message(address, sender, note, ports="R:7001 T:7002 F:7003"):
    return ("Date: Mon, 1 Jun 2026 10:00:00 +0000\r\nFrom: %s\r\nSubject: &&$~VANTRELMSG~$&&%s\r\n\r\n"
            "QL%%Ports: %s\r\nQLH%%Note: %s\r\n\r\n" % (sender, address, ports, note)).encode()


PLAIN = b"From: friend@example.org\r\nSubject: lunch\r\n\r\nSee you at noon.\r\n"


def require_root():
    if os.geteuid() != 0:
        pytest.skip("Dovecot needs root")


def mailbox(pop, user):
    folder = pop.maildir(user)
    return sorted(os.listdir(os.path.join(folder, "new")) + os.listdir(os.path.join(folder, "cur")))


def set_account(copy, server, address, password=TEST_PASSWORD, allow_plain=None):
    copy.main.command(CMD_ACCOUNT)
    dialog = copy.app.wait_window(dialog=ids.AccountSettingsDialogId)
    dialog.set_text(ids.AccountPopServer, server)
    dialog.set_text(ids.AccountPopAddress, address)
    dialog.set_text(ids.AccountPopPassword, password)
    if allow_plain is not None and dialog.checked(ids.AccountAllowPlainPassword) != allow_plain:
        dialog.click(ids.AccountAllowPlainPassword)
    dialog.click(ids.AccountSave)
    copy.app.wait_no_window(dialog=ids.AccountSettingsDialogId)


@pytest.fixture
def server_folder():
    """A folder the servers' own users may enter (pytest's is private to root)."""
    folder = tempfile.mkdtemp(prefix="hail-monitor-")
    os.chmod(folder, 0o755)
    yield folder
    shutil.rmtree(folder, ignore_errors=True)


def started_dovecot(server_folder, tls):
    require_root()
    ca = ThrowawayCa(server_folder) if tls else None
    pop = Dovecot(server_folder, ca=ca).start()
    # With TLS the certificate names "localhost" and the copy trusts the throwaway CA.
    server = ("localhost:%d" if ca else "127.0.0.1:%d") % pop.port
    env = {"SSL_CERT_FILE": ca.cert} if ca else {}
    return pop, server, env


@pytest.fixture(params=["plain", "tls"])
def dovecot(request, server_folder):
    pop, server, env = started_dovecot(server_folder, request.param == "tls")
    yield pop, server, env
    pop.stop()


@pytest.fixture
def plain_dovecot(server_folder):
    pop, server, env = started_dovecot(server_folder, False)
    yield pop, server, env
    pop.stop()


def test_the_monitor_takes_the_hails_and_leaves_the_rest(start_copy, dovecot):
    pop, server, env = dovecot
    pop.deliver("bob", hail_message("10.0.0.1", "first@example.org", "first note"))
    pop.deliver("bob", PLAIN)
    pop.deliver("bob", hail_message("10.0.0.3", "third@example.org", "third\x1b[31m note"))
    bob = start_copy("bob", env=env)
    set_account(bob, server, "bob@localhost")
    bob.main.click(MONITOR_BUTTON)
    bob.main.wait_text(MONITOR_BUTTON, "Monitor ON")
    prompt = bob.app.wait_window(dialog=PROMPT, kind="frame", timeout=20)
    assert prompt.title == "You are being hailed!"
    assert prompt.list_items(ids.PromptSenders)["items"] == ["third@example.org", "first@example.org"]
    assert prompt.text(ids.PromptHailer) == "IP : 10.0.0.3   Ports : R:7001 T:7002 F:7003"
    assert prompt.text(ids.PromptNote) == "third [31m note"  # no control character reaches the field
    prompt.select(ids.PromptSenders, 1)
    prompt.wait_text(ids.PromptHailer, "IP : 10.0.0.1   Ports : R:7001 T:7002 F:7003")
    prompt.click(ids.PromptDismiss)
    bob.app.wait_no_window(dialog=PROMPT)
    # Both hails are gone from the server, the plain message stays.
    wait_until(lambda: len(mailbox(pop, "bob")) == 1, 10, "the hails deleted")
    with open(os.path.join(pop.maildir("bob"), "cur" if os.listdir(os.path.join(pop.maildir("bob"), "cur"))
                           else "new", mailbox(pop, "bob")[0]), "rb") as f:
        assert b"lunch" in f.read()
    log = os.path.join(bob.folder, "quillet.log")
    assert os.path.getsize(log) == 421600
    assert os.stat(log).st_mode & 0o777 == 0o600
    # The log list shows them, newest first; "~Cancel" closes it.
    bob.main.menu(ids.CmdHailLog)
    frame = bob.app.wait_window(dialog=LOG_LIST, kind="frame")
    assert frame.title == "Vantrel log list"
    assert frame.list_items(ids.LogSenders)["items"] == ["third@example.org", "first@example.org"]
    frame.click(ids.LogCancel)
    bob.app.wait_no_window(dialog=LOG_LIST)
    assert bob.main.text(MONITOR_BUTTON) == "Monitor ON"
    # Switching the monitor off takes effect at once.
    bob.main.click(MONITOR_BUTTON)
    bob.main.wait_text(MONITOR_BUTTON, "Monitor OFF")


def test_the_start_up_option_switches_the_monitor_on_and_closing_ends_it(start_copy, plain_dovecot):
    pop, server, env = plain_dovecot
    eve = start_copy("eve", env=env)
    set_account(eve, server, "eve@localhost")
    eve.main.close()
    eve.app.wait_box().answer("ok")
    assert eve.app.wait_exit() == 0
    pop.deliver("eve", hail_message("10.0.0.5", "fay@example.org", "at start"))
    eve = start_copy("eve", args=["-M"], folder=eve.folder, env=env)
    eve.main.wait_text(MONITOR_BUTTON, "Monitor ON")
    prompt = eve.app.wait_window(dialog=PROMPT, kind="frame", timeout=20)
    assert prompt.list_items(ids.PromptSenders)["items"] == ["fay@example.org"]
    prompt.click(ids.PromptDismiss)
    eve.app.wait_no_window(dialog=PROMPT)
    # Closing the window while the monitor waits for its next check ends the program at once.
    eve.main.close()
    eve.app.wait_box().answer("ok")
    assert eve.app.wait_exit(timeout=10) == 0


@pytest.fixture
def lan_address():
    """An address of this machine that is not loopback: a network card inside the test's namespace."""
    require_root()
    subprocess.run(["ip", "link", "add", "lan0", "type", "veth", "peer", "name", "lan0peer"], check=True)
    subprocess.run(["ip", "addr", "add", "10.9.2.1/24", "dev", "lan0"], check=True)
    subprocess.run(["ip", "link", "set", "lan0", "up"], check=True)
    subprocess.run(["ip", "link", "set", "lan0peer", "up"], check=True)
    yield "10.9.2.1"
    subprocess.run(["ip", "link", "del", "lan0"], check=False)


class PlainPop3:
    """A POP3 stand-in that offers no encryption, with an empty mailbox; it
    keeps every line it is sent."""

    def __init__(self, host):
        self.lines = []
        self._lock = threading.Lock()
        self._server = ConnectionServer(self._serve, host=host)
        self.port = self._server.port

    def sent(self):
        with self._lock:
            return list(self.lines)

    def _serve(self, conn):
        conn.sendall(b"+OK ready\r\n")
        data = b""
        while True:
            chunk = conn.recv(4096)
            if not chunk:
                return
            data += chunk
            while b"\r\n" in data:
                line, data = data.split(b"\r\n", 1)
                with self._lock:
                    self.lines.append(line)
                word = line.split(b" ")[0].upper()
                conn.sendall({b"CAPA": b"+OK\r\nUSER\r\n.\r\n", b"STAT": b"+OK 0 0\r\n"}.get(word, b"+OK\r\n"))
                if word == b"QUIT":
                    return

    def close(self):
        self._server.close()


def test_no_password_goes_unencrypted_to_another_machine_unless_the_account_allows_it(start_copy, lan_address):
    server = PlainPop3(lan_address)
    try:
        gus = start_copy("gus")
        set_account(gus, "%s:%d" % (lan_address, server.port), "gus@example.org", password="Secret-9")
        gus.main.click(MONITOR_BUTTON)
        gus.main.wait_text(STATUS_LINE, PLAIN_REFUSED, timeout=20)
        assert server.sent() == [b"CAPA", b"QUIT"]
        assert gus.main.text(MONITOR_BUTTON) == "Monitor ON"  # the monitor goes on
        gus.main.click(MONITOR_BUTTON)
        gus.main.wait_text(MONITOR_BUTTON, "Monitor OFF")
        # Allowed for the account: the next check sends it.
        set_account(gus, "%s:%d" % (lan_address, server.port), "gus@example.org", password="Secret-9",
                    allow_plain=True)
        assert b"POPPLAIN=1" in gus.profile_bytes()
        gus.main.click(MONITOR_BUTTON)
        wait_until(lambda: b"PASS Secret-9" in server.sent(), 20, "the password sent")
        gus.main.command(CMD_ACCOUNT)
        dialog = gus.app.wait_window(dialog=ids.AccountSettingsDialogId)
        assert dialog.checked(ids.AccountAllowPlainPassword)
        assert dialog.text(ids.AccountPlainPasswordRisk).startswith("Risky:")
        dialog.click(ids.AccountCancel)
        gus.app.wait_no_window(dialog=ids.AccountSettingsDialogId)
    finally:
        server.close()


def test_the_whole_loop_from_one_copy_to_the_other(start_copy, tmp_path, server_folder):
    require_root()
    # The hailer announces a network address: a network card inside the test's namespace.
    subprocess.run(["ip", "link", "add", "lan0", "type", "veth", "peer", "name", "lan0peer"], check=True)
    subprocess.run(["ip", "addr", "add", "10.9.0.1/24", "dev", "lan0"], check=True)
    subprocess.run(["ip", "link", "set", "lan0", "up"], check=True)
    subprocess.run(["ip", "link", "set", "lan0peer", "up"], check=True)
    pop = Dovecot(server_folder).start()
    smtp = SmtpServer(server_folder).start()
    try:
        bob = start_copy("bob")
        bob.configure(nickname="Bob", reply_name="Bob")
        set_account(bob, "127.0.0.1:%d" % pop.port, "bob@localhost")
        bob.main.click(MONITOR_BUTTON)

        folder = str(tmp_path / "ann")
        os.makedirs(folder, exist_ok=True)
        write_list(folder, {4: (4, "Bob", "bob@localhost", "")})
        ann = start_copy("ann", folder=folder)
        ann.configure(nickname="Ann", reply_name="Ann", ports=(7301, 7302, 7303))
        ann.main.command(CMD_ACCOUNT)
        dialog = ann.app.wait_window(dialog=ids.AccountSettingsDialogId)
        dialog.set_text(ids.AccountSmtpServer, "127.0.0.1:%d" % smtp.port)
        dialog.set_text(ids.AccountSmtpAddress, "ann@localhost")
        dialog.click(ids.AccountSave)
        ann.app.wait_no_window(dialog=ids.AccountSettingsDialogId)
        hail(ann, note="Ann here")
        ann.main.wait_text(LISTEN_BUTTON, "Listen ON")
        # The test server hands the message to Bob's mailbox.
        wait_until(lambda: len(smtp.messages()) == 1, 20, "the hail at the SMTP server")
        pop.deliver("bob", smtp.messages()[0][0])

        prompt = bob.app.wait_window(dialog=PROMPT, kind="frame", timeout=30)
        assert prompt.list_items(ids.PromptSenders)["items"] == ["ann@localhost"]
        assert prompt.text(ids.PromptHailer) == "IP : 10.9.0.1   Ports : R:7301 T:7302 F:7303"
        assert prompt.text(ids.PromptNote) == "Ann here"
        prompt.click(ids.PromptConnect)
        bob.app.wait_no_window(dialog=PROMPT)
        bob.wait_connected(timeout=20)
        ann.wait_connected(timeout=20)
        # Bob took over the ports Ann announced and connected to her; both titles name the other.
        ann.main.wait_text(None, lambda t: "Connected to Bob" in t)
        bob.main.wait_text(None, lambda t: "Connected to Ann" in t)
    finally:
        smtp.stop()
        pop.stop()
        # Later tests find only the loopback interface again.
        subprocess.run(["ip", "link", "del", "lan0"], check=False)


def copies_with_argument(argument):
    """The pids of running programs whose arguments include `argument`."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                if argument.encode() in f.read().split(b"\0"):
                    found.append(int(pid))
        except OSError:
            pass
    return found


def test_connect_while_connected_starts_a_second_copy_that_connects_to_the_hailer(start_copy, pair, server_folder):
    require_root()
    ann, bob = pair
    cyd = start_copy("cyd")
    cyd.configure(nickname="Cyd", reply_name="Cyd", ports=(7401, 7402, 7403))
    cyd.listen()
    pop = Dovecot(server_folder).start()
    argument = "-HN127.0.0.1@7401@7402@7403"
    try:
        pop.deliver("bob", hail_message("127.0.0.1", "cyd@example.org", "me too", ports="R:7401 T:7402 F:7403"))
        set_account(bob, "127.0.0.1:%d" % pop.port, "bob@localhost")
        bob.main.click(MONITOR_BUTTON)
        prompt = bob.app.wait_window(dialog=PROMPT, kind="frame", timeout=20)
        prompt.click(ids.PromptConnect)
        bob.app.wait_no_window(dialog=PROMPT)
        # The second copy of Bob (the same folder and profile) answers Cyd;
        # the first stays with Ann.
        cyd.wait_connected(timeout=20)
        cyd.main.wait_text(None, lambda t: "Connected to Bob" in t)
        assert bob.main.text(LISTEN_BUTTON) == "Connected!"
        assert len(copies_with_argument(argument)) == 1
    finally:
        for pid in copies_with_argument(argument):
            os.kill(pid, 15)
        pop.stop()


@pytest.fixture
def notification_service(server_folder):
    """A private session bus with python3-dbusmock's notification daemon on
    it; yields (bus address, function reading the daemon's log)."""
    bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"], stdout=subprocess.PIPE,
                           stderr=subprocess.DEVNULL, text=True)
    address = bus.stdout.readline().strip()
    log_path = os.path.join(server_folder, "notifications.log")
    env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=address)
    with open(log_path, "w") as log:
        mock = subprocess.Popen(["/usr/bin/python3", "-m", "dbusmock", "--session", "--template",
                                 "notification_daemon"], stdout=log, stderr=subprocess.STDOUT, env=env)

    def owned():
        out = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                              "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                              "string:org.freedesktop.Notifications"], env=env, capture_output=True, text=True)
        return "true" in out.stdout

    def read():
        with open(log_path) as f:
            return f.read()

    try:
        wait_until(owned, 10, "the notification service")
        yield address, read
    finally:
        for process in (mock, bus):
            process.terminate()
            process.wait(5)


def test_a_hail_while_the_window_is_not_active_shows_a_desktop_notification(start_copy, plain_dovecot,
                                                                             notification_service):
    pop, server, env = plain_dovecot
    address, notifications = notification_service
    pop.deliver("fay", hail_message("10.0.0.6", "gus@example.org", "a <b>bold</b> note"))
    fay = start_copy("fay", env=dict(env, DBUS_SESSION_BUS_ADDRESS=address))
    set_account(fay, server, "fay@localhost")
    # Another window of the program is the active one while the check runs.
    fay.main.command(ids.CmdAbout)
    about = fay.app.wait_window(dialog=ids.AboutDialogId)
    fay.main.click(MONITOR_BUTTON)
    wait_until(lambda: "You are being hailed!" in notifications(), 20, "the notification")
    assert '"You are being hailed!" "gus@example.org\na &lt;b&gt;bold&lt;/b&gt; note"' in notifications()
    fay.app.wait_window(dialog=PROMPT, kind="frame", timeout=20)
    about.close()


def test_without_a_bus_the_prompt_still_opens(start_copy, plain_dovecot):
    pop, server, env = plain_dovecot
    pop.deliver("fay", hail_message("10.0.0.6", "gus@example.org", "no bus"))
    fay = start_copy("fay", env=dict(env, DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent/bus"))
    set_account(fay, server, "fay@localhost")
    fay.main.command(ids.CmdAbout)
    fay.app.wait_window(dialog=ids.AboutDialogId)
    fay.main.click(MONITOR_BUTTON)
    prompt = fay.app.wait_window(dialog=PROMPT, kind="frame", timeout=20)
    assert prompt.list_items(ids.PromptSenders)["items"] == ["gus@example.org"]


def port_settings(copy):
    copy.main.command(ids.CmdPortSettings)
    dialog = copy.app.wait_window(dialog=ids.PortSettingsDialogId)
    ports = tuple(dialog.text(c) for c in (ids.PortReceive, ids.PortTransmit, ids.PortFile))
    dialog.click(ids.PortCancel)
    copy.app.wait_no_window(dialog=ids.PortSettingsDialogId)
    return ports


def test_a_hail_naming_port_0_is_refused_and_changes_nothing(start_copy, server_folder):
    """Port 0 names no port (a listener bound to it takes any free one): with
    Auto-synch on, "~Connect" says so and neither saves nor connects."""
    require_root()
    pop = Dovecot(server_folder).start()
    try:
        pop.deliver("dee", hail_message("127.0.0.1", "zero@example.org", "ports", ports="R:0 T:0 F:0"))
        hal = start_copy("dee")
        hal.configure(ports=(7001, 7002, 7003))
        set_account(hal, "127.0.0.1:%d" % pop.port, "dee@localhost")
        hal.main.click(MONITOR_BUTTON)
        prompt = hal.app.wait_window(dialog=PROMPT, kind="frame", timeout=20)
        assert prompt.checked(ids.PromptAutoSync)
        prompt.click(ids.PromptConnect)
        box = hal.app.wait_box()
        assert (box.title, box.text) == (
            "Attention!",
            "This hail names a port outside 1 to 9999, so no setting was changed and no connection was started.")
        box.answer("ok")
        assert hal.app.find_window(dialog=PROMPT) is not None
        assert port_settings(hal) == ("7001", "7002", "7003")
        assert "R:7001  T:7002  F:7003" in hal.main.text(STATUS_LINE)
        assert not any(t.startswith("Attempting connection") for t in hal.main.title_history())
    finally:
        pop.stop()
