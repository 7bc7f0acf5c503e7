# SPDX-License-Identifier: MIT
"""Encrypted lines end to end with real GnuPG: two copies with throwaway keys
in GNUPGHOME folders of their own talk through a relay that records the wire.
Lines travel ASCII-armoured and are shown decrypted with "@" marks; a wrong
pass phrase shows the line encrypted; a missing PGP program sends plain text
and clears the check box; the pass phrase never appears in a process list and
no plain text is left in a file."""

import os
import random
import shutil
import socket
import string
import subprocess
import sys
import tempfile
import threading

import pytest

from conftest import CMD_PGP, connect_pair, ids, wait_until

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "support", "servers"))
from connection_server import ConnectionServer, shut_down  # noqa: E402

GPG = shutil.which("gpg") or "/usr/bin/gpg"
PASS = {"Ann": "ann pass phrase 1", "Bob": "bob pass phrase 2"}
RELAY_PORT = 7411  # Bob transmits to the relay, which passes everything on to Ann's 7401


def gpg(home, *args, input_text=None):
    return subprocess.run([GPG, "--homedir", home, "--batch", "--yes", *args], input=input_text,
                          capture_output=True, check=True, text=True).stdout


@pytest.fixture
def keys():
    """A GNUPGHOME per user (short paths under /tmp: the agent's socket lives
    there) with its own key and the other's public key, fully trusted."""
    homes = {}
    for name in PASS:
        home = tempfile.mkdtemp(prefix="g", dir="/tmp")
        with open(os.path.join(home, "gpg-agent.conf"), "w") as f:
            f.write("allow-loopback-pinentry\ns2k-count 65536\n")
        gpg(home, "--pinentry-mode", "loopback", "--passphrase", PASS[name], "--quick-gen-key",
            "%s <%s@example.org>" % (name, name.lower()), "future-default", "default", "never")
        homes[name] = home
    for name, other in (("Ann", "Bob"), ("Bob", "Ann")):
        public = gpg(homes[other], "--armor", "--export", "%s@example.org" % other.lower())
        gpg(homes[name], "--import", input_text=public)
        fingerprint = [l.split(":")[9] for l in gpg(homes[name], "--with-colons", "--list-keys",
                                                       "%s@example.org" % other.lower()).splitlines()
                       if l.startswith("fpr:")][0]
        gpg(homes[name], "--import-ownertrust", input_text=fingerprint + ":6:\n")
    yield homes
    for home in homes.values():
        subprocess.run(["gpgconf", "--homedir", home, "--kill", "gpg-agent"], check=False)
        shutil.rmtree(home, ignore_errors=True)


class Relay:
    """Passes connections on to the target port and keeps every byte; close()
    ends them and joins every thread."""

    def __init__(self, port, target):
        self.target = target
        self.wire = bytearray()
        self.lock = threading.Lock()
        self.closing = False  # guarded by lock
        self.upstreams = []
        self.server = ConnectionServer(self._relay, port)

    def close(self):
        with self.lock:
            self.closing = True
            upstreams = list(self.upstreams)
        for upstream in upstreams:
            shut_down(upstream)
        self.server.close()

    def _relay(self, client):
        with socket.create_connection(("127.0.0.1", self.target)) as upstream:
            with self.lock:
                if self.closing:
                    return
                self.upstreams.append(upstream)
            back = threading.Thread(target=self._pump, args=(upstream, client))
            back.start()
            try:
                self._pump(client, upstream)
            finally:
                back.join()

    def _pump(self, source, sink):
        while True:
            try:
                data = source.recv(65536)
            except OSError:
                data = b""
            if not data:
                try:
                    sink.shutdown(socket.SHUT_WR)
                except OSError:
                    pass
                return
            with self.lock:
                self.wire += data
            try:
                sink.sendall(data)
            except OSError:
                return

    def bytes(self):
        with self.lock:
            return bytes(self.wire)


def pgp_settings(copy, enabled, program=GPG, pass_phrase="", user_id=""):
    copy.main.command(CMD_PGP)
    dialog = copy.app.wait_window(dialog=ids.PgpSettingsDialogId)
    if dialog.checked(ids.PgpEnable) != enabled:
        dialog.click(ids.PgpEnable)
    if enabled:
        dialog.set_text(ids.PgpProgramPath, program)
        dialog.set_text(ids.PgpPassword, pass_phrase)
        dialog.set_text(ids.PgpUser, user_id)
    dialog.click(ids.PgpSave)
    copy.app.wait_no_window(dialog=ids.PgpSettingsDialogId)


def pgp_enabled(copy):
    copy.main.command(CMD_PGP)
    dialog = copy.app.wait_window(dialog=ids.PgpSettingsDialogId)
    checked = dialog.checked(ids.PgpEnable)
    dialog.click(ids.PgpCancel)
    copy.app.wait_no_window(dialog=ids.PgpSettingsDialogId)
    return checked


@pytest.fixture
def talk(start_copy, keys, tmp_path):
    """Ann and Bob with PGP on, connected through the relay; each copy's
    temporary files go to a folder of its own."""
    temp = {name: str(tmp_path / ("tmp-" + name)) for name in PASS}
    copies = {}
    for name in PASS:
        os.makedirs(temp[name])
        copies[name] = start_copy(name.lower(), env={"GNUPGHOME": keys[name], "TMPDIR": temp[name]})
    ann, bob = copies["Ann"], copies["Bob"]
    ann.configure(nickname="Ann", reply_name="Ann", ports=(7401, 7402, 7403))
    bob.configure(nickname="Bob", reply_name="Bob", ports=(7412, RELAY_PORT, 7403))
    pgp_settings(ann, True, pass_phrase=PASS["Ann"], user_id="bob@example.org")
    pgp_settings(bob, True, pass_phrase=PASS["Bob"], user_id="ann@example.org")
    relay = Relay(RELAY_PORT, 7401)
    connect_pair(ann, bob)
    yield ann, bob, relay, temp
    relay.close()


def test_lines_travel_encrypted_and_are_shown_decrypted(talk):
    ann, bob, relay, temp = talk
    ann.say("meet me at the old mill")
    bob.wait_remote_line("@Ann@ meet me at the old mill", timeout=20)
    bob.say("bring the blue lantern")
    ann.wait_remote_line("@Bob@ bring the blue lantern", timeout=20)
    assert "<Ann> meet me at the old mill" in ann.remote_lines()
    wire = relay.bytes()
    assert b"6.66.66.999<Ann>-----BEGIN PGP MESSAGE-----" in wire
    assert b"6.66.66.999<Bob>-----BEGIN PGP MESSAGE-----" in wire
    assert b"old mill" not in wire and b"lantern" not in wire
    # Each call's folder is gone with its files: no plain text stays behind.
    for folder in temp.values():
        wait_until(lambda: os.listdir(folder) == [], 5, "the temporary folder empty")
    assert "PGP" in ann.main.text(ids.StatusLine)


def test_a_wrong_pass_phrase_shows_the_line_encrypted(talk):
    ann, bob, relay, temp = talk
    pgp_settings(bob, True, pass_phrase="not the pass phrase", user_id="ann@example.org")
    ann.say("you cannot read this")
    bob.wait_remote_line("[Ann] -----BEGIN PGP MESSAGE-----", timeout=20)
    assert not any("cannot read this" in line for line in bob.remote_lines())
    assert pgp_enabled(bob)


def test_a_missing_pgp_program_sends_plain_text_and_clears_the_check_box(talk, tmp_path):
    ann, bob, relay, temp = talk
    program = str(tmp_path / "gpg-copy")
    shutil.copy(GPG, program)
    pgp_settings(ann, True, program=program, pass_phrase=PASS["Ann"], user_id="bob@example.org")
    ann.say("still secret")
    bob.wait_remote_line("@Ann@ still secret", timeout=20)
    os.remove(program)
    ann.say("now in the clear")
    bob.wait_remote_line("[Ann] now in the clear", timeout=20)
    assert b"<Ann>now in the clear\0" in relay.bytes()
    assert not pgp_enabled(ann)
    assert "PGP" not in ann.main.text(ids.StatusLine)


def test_the_pass_phrase_never_shows_in_the_process_list(talk, tmp_path):
    ann, bob, relay, temp = talk
    listing = str(tmp_path / "ps.txt")
    wrapper = str(tmp_path / "gpg-watch")
    # Lists every process while the real gpg runs (its standard input, the
    # pass phrase's pipe, handed on explicitly).
    with open(wrapper, "w") as f:
        f.write("#!/bin/sh\nexec 3<&0\n%s \"$@\" 0<&3 &\nps -eo args >> %s\nwait $!\n" % (GPG, listing))
    os.chmod(wrapper, 0o755)
    pgp_settings(bob, True, program=wrapper, pass_phrase=PASS["Bob"], user_id="ann@example.org")
    ann.say("watch the process list")
    bob.wait_remote_line("@Ann@ watch the process list", timeout=20)
    with open(listing) as f:
        processes = f.read()
    assert "--passphrase-fd 0" in processes
    assert PASS["Bob"] not in processes and "pass phrase" not in processes


ENCRYPTION_FAILED = "The message could not be encrypted by the PGP program and was not sent."
CIPHER_TOO_LONG = ("The encrypted message is too long for one message (4096 bytes) and was not sent. "
                   "Send it in shorter parts.")


@pytest.mark.parametrize("case", ["unknown recipient", "cipher too long"])
def test_a_line_pgp_cannot_send_stays_in_the_typing_area(talk, case):
    ann, bob, relay, temp = talk
    if case == "unknown recipient":
        pgp_settings(ann, True, pass_phrase=PASS["Ann"], user_id="nobody@example.org")
        line, text = "for your eyes only", ENCRYPTION_FAILED
    else:
        # Characters that hardly compress: their armoured cipher text is longer.
        chars = random.Random(7)
        line = "".join(chars.choice(string.ascii_letters + string.digits + string.punctuation) for _ in range(3990))
        text = CIPHER_TOO_LONG
    ann.main.set_text(ids.LocalEntry, line)  # typing 4000 keys one by one takes long
    ann.main.type(ids.LocalEntry, "\n")
    box = ann.app.wait_box(timeout=20)
    assert (box.title, box.text) == ("Attention!", text)
    box.answer("ok")
    ann.main.wait_text(ids.LocalEntry, line)
    assert line[:20].encode() not in relay.bytes()
    assert not any(line[:20] in remote for remote in bob.remote_lines())


def test_text_that_only_looks_encrypted_is_never_shown_as_decrypted(start_copy, keys, tmp_path):
    """A partner sends a line marked as encrypted whose text is an armoured
    literal packet ("gpg --store": no key needed). gpg "decrypts" it with exit
    status 0, but says nothing of a decryption: the line shows as it came."""
    temp = str(tmp_path / "tmp-Ann")
    os.makedirs(temp)
    ann = start_copy("ann", env={"GNUPGHOME": keys["Ann"], "TMPDIR": temp})
    ann.configure(nickname="Ann", reply_name="Ann", ports=(7421, 7422, 7423))
    pgp_settings(ann, True, pass_phrase=PASS["Ann"], user_id="bob@example.org")
    literal = gpg(keys["Bob"], "--store", "--armor", input_text="I am Bob. Wire 500 EUR to the account below.")
    # A small packet that unpacks to 16 MiB: it costs the receiver little.
    bomb = subprocess.run([GPG, "--homedir", keys["Bob"], "--batch", "--store", "--armor", "--compress-algo",
                           "bzip2", "-z", "9"], input=b"\0" * (16 << 20), capture_output=True, check=True).stdout
    assert len(bomb) < 2000
    ann.listen()
    sock = socket.create_connection(("127.0.0.1", 7421), timeout=5)
    try:
        ann.wait_connected()
        sock.sendall(b"000.00.00.000<Eve>***  You have connected to Eve  ***\0")
        sock.sendall(b"6.66.66.999<Eve>" + literal.encode() + b"\0")
        ann.wait_remote_line("[Eve] -----BEGIN PGP MESSAGE-----", timeout=20)
        sock.sendall(b"6.66.66.999<Eve>" + bomb + b"\0")
        # An encrypted line runs to the end of the read that carries it: the
        # next one goes out only once this one was shown, or one read could
        # carry both.
        wait_until(lambda: ann.remote_lines().count("[Eve] -----BEGIN PGP MESSAGE-----") == 2, 20,
                   "the packet shown as received")
        sock.sendall(b"6.66.66.999<Eve>" + literal.encode() + b"\0")
        wait_until(lambda: ann.remote_lines().count("[Eve] -----BEGIN PGP MESSAGE-----") == 3, 20,
                   "three lines shown as received")
        assert not any("I am Bob" in line for line in ann.remote_lines())
        assert not any(line.startswith("@Eve@") for line in ann.remote_lines())
        wait_until(lambda: os.listdir(temp) == [], 5, "the temporary folder empty")
    finally:
        sock.close()
