# SPDX-License-Identifier: MIT
"""The SMTP test server's own options, which later end-to-end tests rely on:
refusals at each step, and the system's sendmail relaying to it."""
import os
import smtplib
import subprocess

import pytest

import mail_servers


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
