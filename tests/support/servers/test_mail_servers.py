# SPDX-License-Identifier: MIT
"""The SMTP test servers' own options, which later end-to-end tests rely on:
refusals at each step, the system's sendmail relaying to them, and their
threads joined when they stop."""
import os
import smtplib
import socket
import subprocess
import threading

import pytest

import mail_servers
from scripted_smtp_server import ScriptedSmtpServer


@pytest.fixture
def folder(tmp_path):
    return str(tmp_path)


@pytest.mark.parametrize("step, expected", [
    ("HELO", "helo"), ("MAIL", "mail"), ("RCPT", "rcpt"), ("DATA", "data"), ("TEXT", "text"),
])
def test_refuses_the_step_it_is_told_to(folder, step, expected):
    server = mail_servers.SmtpServer(folder, refuse=[step + ":550 refused at " + step]).start()
    try:
        client = smtplib.SMTP("127.0.0.1", server.port)
        answers = {"helo": client.helo("client.test")}
        if answers["helo"][0] == 250:
            answers["mail"] = client.mail("ann@a.test")
            answers["rcpt"] = client.rcpt("bob@b.test")
            answers["data"] = client.docmd("DATA")
            if answers["data"][0] == 354:
                client.send(b"Subject: x\r\n\r\nbody\r\n.\r\n")
                answers["text"] = client.getreply()
        client.close()
        assert answers[expected] == (550, ("refused at " + step).encode())
        assert server.messages() == []
    finally:
        server.stop()


def test_msmtp_as_sendmail_relays_to_the_test_server(folder):
    server = mail_servers.SmtpServer(folder).start()
    try:
        home = os.path.join(folder, "home")
        mail_servers.write_msmtprc(home, server)
        # The arguments the chat program gives a sendmail.
        result = subprocess.run([mail_servers.MSMTP, "-i", "-f", "ann@a.test", "--", "bob@b.test"],
                                input=b"Subject: relayed\n\n.a dot line\n", env=dict(os.environ, HOME=home),
                                capture_output=True, timeout=30)
        assert result.returncode == 0, result.stderr
        [(text, envelope)] = server.messages()
        assert envelope["mail_from"] == "ann@a.test"
        assert envelope["rcpt_tos"] == ["bob@b.test"]
        # msmtp adds the headers a message lacks (From, Date, Message-ID).
        assert text.endswith(b"Subject: relayed\r\n\r\n.a dot line\r\n")
    finally:
        server.stop()


def test_the_scripted_server_answers_clients_side_by_side_and_joins_them_at_stop():
    before = set(threading.enumerate())
    server = ScriptedSmtpServer({"MAIL": ["553 no such sender", "250 OK"]}).start()
    # One client holds its connection silently; another is served meanwhile.
    held = socket.create_connection(("127.0.0.1", server.port), timeout=10)
    try:
        assert held.recv(100).startswith(b"220 ")
        client = smtplib.SMTP("127.0.0.1", server.port, timeout=10)
        assert client.helo("client.test")[0] == 250
        assert client.mail("ann@a.test")[0] == 553
        assert client.mail("ann@a.test")[0] == 250
        client.close()
        server.stop()  # shuts the held connection down and joins every thread
        assert set(threading.enumerate()) == before
        assert held.recv(100) == b""
    finally:
        held.close()
        server.stop()
    assert [c.lower() for c in server.commands] == ["helo client.test\r\n", "mail from:<ann@a.test>\r\n",
                                                    "mail from:<ann@a.test>\r\n"]


def test_the_aiosmtpd_server_ends_with_its_threads_joined(folder):
    server = mail_servers.SmtpServer(folder).start()
    held = socket.create_connection(("127.0.0.1", server.port), timeout=10)
    try:
        assert held.recv(100).startswith(b"220 ")
        process = server.process
        server.stop()
        assert process.returncode == 0, server.stderr()
    finally:
        held.close()
