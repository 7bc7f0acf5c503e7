# SPDX-License-Identifier: MIT
"""What a check shows when the server refuses, is missing, falls silent or
misbehaves, and how stopping an autocheck loop or closing the program ends
a check at once."""

import socket

import pytest

from conftest import RED, account, ids, wait_until


def silent(server, conn):
    server.wait_closed(conn)


def answering_user_with(reply):
    """Greets, refuses CAPA (an old server) and answers USER with reply."""
    def script(server, conn):
        conn.sendall(b"+OK ready\r\n")
        conn.settimeout(30)
        for line in server.lines(conn):
            server.received.append(line)
            conn.sendall(reply if line.startswith(b"USER") else b"-ERR no\r\n")
    return script


def endless(server, conn):
    chunk = b"x" * 65536
    try:
        while True:
            conn.sendall(chunk)
    except OSError:
        server.closed.set()


def closed_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def test_a_wrong_password_shows_the_servers_answer(start_checker, servers):
    settings = account(servers["plain"], "ann")
    settings["Password"] = "not-the-password"
    checker = start_checker(**settings)
    checker.check_now()
    checker.wait_check_done(lambda t: t.startswith("-ERR"))
    assert "not-the-password" not in checker.status()


@pytest.mark.parametrize("server, expected", [
    ("127.0.0.1:%d" % closed_port(), "Can't connect to port!"),
    ("no-such-host.invalid", "Can't get host name!"),
    ("bad:port:setting", "Can't get host name!"),
])
def test_no_server(start_checker, server, expected):
    checker = start_checker(MailServer=server, UserName="ann", Password="pw")
    checker.check_now()
    checker.wait_check_done(expected)


@pytest.mark.parametrize("startup, expected", [(1, "Connect error!"), (2, "Connect error 1!")])
def test_a_server_that_says_nothing(start_checker, scripted_server, startup, expected):
    server = scripted_server(silent)
    checker = start_checker(StartupMode=startup, MailServer="127.0.0.1:%d" % server.port, UserName="ann",
                            Password="pw")
    checker.wait_status("Checking for mail")
    checker.wait_status(expected, timeout=30)
    assert server.closed.wait(10)


def test_a_refused_greeting_shows_it_and_sends_no_user_line(start_checker, scripted_server):
    def refuse(server, conn):
        conn.sendall(b"-ERR go away\r\n")
        server.wait_closed(conn)

    server = scripted_server(refuse)
    checker = start_checker(MailServer="127.0.0.1:%d" % server.port, UserName="ann", Password="pw")
    checker.check_now()
    checker.wait_check_done("-ERR go away")
    assert not any(b"USER" in data for data in server.received)


def test_a_refused_user_name_shows_the_reply_per_worker(start_checker, scripted_server):
    server = scripted_server(answering_user_with(b"-ERR unknown user\r\n"))
    checker = start_checker(MailServer="127.0.0.1:%d" % server.port, UserName="ann", Password="pw")
    checker.check_now()
    checker.wait_check_done("-ERR unknown user")
    assert server.received[:2] == [b"CAPA", b"USER ann"]


def test_endless_data_and_overlong_lines_end_the_check_and_the_loop_goes_on(start_checker, scripted_server):
    server = scripted_server(endless)
    checker = start_checker(StartupMode=2, AutocheckSeconds=15, MailServer="127.0.0.1:%d" % server.port,
                            UserName="ann", Password="pw")
    checker.wait_status("Server reply too long!", timeout=30)
    wait_until(lambda: server.connections >= 2, 40, "the next cycle")
    checker.wait_status("Checking for mail", timeout=10)
    checker.wait_status("Server reply too long!", timeout=30)


def test_a_greeting_without_a_line_end_times_out(start_checker, scripted_server):
    def no_line_end(server, conn):
        conn.sendall(b"+OK ready but never ending")
        server.wait_closed(conn)

    server = scripted_server(no_line_end)
    checker = start_checker(MailServer="127.0.0.1:%d" % server.port, UserName="ann", Password="pw")
    checker.check_now()
    checker.wait_check_done("Connect error!", timeout=30)


def test_stopping_the_autocheck_loop_ends_its_check_at_once(start_checker, scripted_server):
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


def test_closing_the_program_during_a_check_ends_it_at_once(start_checker, scripted_server):
    server = scripted_server(silent)
    checker = start_checker(StartupMode=2, MailServer="127.0.0.1:%d" % server.port, UserName="ann",
                            Password="pw")
    checker.wait_status("Checking for mail")
    checker.menu(ids.CmdQuit)
    assert checker.app.wait_exit(5) == 0
    assert server.closed.wait(3)
