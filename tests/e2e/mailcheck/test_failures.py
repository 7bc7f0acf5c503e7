# SPDX-License-Identifier: MIT
"""What a check shows when things go wrong, end to end: a real Dovecot that
refuses the password; a server that falls silent, whose check ends at once
when the autocheck loop stops or the program ends; and a server on another
address of the machine that offers no encryption, which gets no password
until the Settings dialog allows it. Every other failure of a
check (each step of the login, time-outs, endless or overlong replies, the
loop going on after a failure, the texts per worker) is a unit table over a
scripted server in memory (tests/mailcheck/check/check_run_test.cpp)."""

import os
import subprocess

import pytest

from conftest import RED, ScriptedServer, account, ids, wait_until


def silent(server, conn):
    server.wait_closed(conn)


def test_a_wrong_password_shows_the_refusal_without_the_password(start_checker, servers):
    settings = account(servers["plain"], "ann")
    settings["Password"] = "not-the-password"
    checker = start_checker(**settings)
    checker.check_now()
    # Never the server's own words after PASS: the status word and a reason of our own.
    checker.wait_check_done("-ERR [AUTH] The login was refused.")
    assert "not-the-password" not in checker.status()


def test_a_silent_server_is_left_at_once_when_the_loop_stops_or_the_program_ends(start_checker,
                                                                                  scripted_server):
    server = scripted_server(silent)
    checker = start_checker(MailServer="127.0.0.1:%d" % server.port, UserName="ann", Password="pw")
    checker.menu(ids.CmdStartAutocheck)
    checker.wait_status("Checking for mail")
    wait_until(lambda: server.connections == 1, 5, "the connection")
    checker.menu(ids.CmdStopAutocheck)
    checker.wait_status("", timeout=3)
    assert checker.background() == RED
    assert server.closed.wait(3)  # the socket was cancelled, not left to time out
    assert checker.status() == ""  # the abandoned check shows nothing later
    server.closed.clear()
    checker.check_now()
    checker.wait_status("Checking for mail")
    wait_until(lambda: server.connections == 2, 5, "the second connection")
    checker.menu(ids.CmdQuit)
    assert checker.app.wait_exit(5) == 0
    assert server.closed.wait(3)


@pytest.fixture
def lan_address():
    """An address of this machine that is not loopback: a network card inside the test's namespace."""
    if os.geteuid() != 0:
        pytest.skip("a network card needs root")
    subprocess.run(["ip", "link", "add", "lan0", "type", "veth", "peer", "name", "lan0peer"], check=True)
    subprocess.run(["ip", "addr", "add", "10.9.3.1/24", "dev", "lan0"], check=True)
    subprocess.run(["ip", "link", "set", "lan0", "up"], check=True)
    subprocess.run(["ip", "link", "set", "lan0peer", "up"], check=True)
    yield "10.9.3.1"
    subprocess.run(["ip", "link", "del", "lan0"], check=False)


def without_encryption(server, conn):
    """An empty mailbox behind a server that offers no STLS."""
    conn.sendall(b"+OK ready\r\n")
    for line in server.lines(conn):
        server.received.append(line)
        word = line.split(b" ")[0].upper()
        conn.sendall({b"CAPA": b"+OK\r\nUSER\r\n.\r\n", b"STAT": b"+OK 0 0\r\n"}.get(word, b"+OK\r\n"))
        if word == b"QUIT":
            return


def test_no_password_goes_unencrypted_to_another_machine_unless_the_settings_allow_it(start_checker, lan_address):
    server = ScriptedServer(without_encryption, host=lan_address)
    try:
        checker = start_checker(MailServer="%s:%d" % (lan_address, server.port), UserName="ann", Password="pw-7")
        checker.check_now()
        checker.wait_check_done("Password not sent: the server offers no encryption! (Settings: allow it)")
        assert not any(line.startswith(b"USER") or b"pw-7" in line for line in server.received)
        checker.menu(ids.CmdSettings)
        dialog = checker.app.wait_window(dialog=ids.SettingsDialogId)
        assert not dialog.checked(ids.SetAllowPlainPassword)
        assert dialog.text(ids.SetPlainPasswordRisk).startswith("Risky:")
        dialog.click(ids.SetAllowPlainPassword)
        dialog.click(ids.SetSave)
        checker.app.wait_no_window(dialog=ids.SettingsDialogId)
        with open(os.path.join(checker.folder, "COURLET.INI"), encoding="latin-1") as f:
            assert "PLAINPASSWORD=1" in f.read()
        checker.check_now()
        checker.wait_check_done("CL : NO messages")
        assert b"PASS pw-7" in server.received
    finally:
        server.stop()
