# SPDX-License-Identifier: MIT
"""Mail hails end to end: a double click in the hailing list sends the hail
through a real SMTP server (aiosmtpd on 127.0.0.1), through a sendmail (msmtp
relaying to that server, named by VANTREL_TEST_SENDMAIL so that the machine's
own /usr/sbin/sendmail is neither needed nor used), or meets a server that
refuses it at some step and shows the matching box and notice."""

import os
import re
import sys

import pytest

from conftest import CMD_ACCOUNT, LISTEN_BUTTON, STATUS_LINE, ids, wait_until
from hailing import (HAIL_BUTTON, HAILING_LIST, NAME_LIST, NOTE_FIELD, item_index, open_list, write_list)

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "support", "servers"))
from mail_servers import MSMTP, SmtpServer, ThrowawayCa  # noqa: E402
from scripted_smtp_server import ScriptedSmtpServer  # noqa: E402

SENDER = "ann@example.org"
PARTNER = "bob@example.net"
PORTS = (7201, 7202, 7203)
SENT = "Hail successfully sent to : Bob"
REFUSED = "Server did not accept the data to be sent!"
DEFAULT_NOTE_START = "Hello! I would like to talk with you directly"

ACCOUNT_SMTP_SERVER, ACCOUNT_SMTP_ADDRESS, ACCOUNT_SMTP_PASSWORD = (ids.AccountSmtpServer, ids.AccountSmtpAddress,
                                                                   ids.AccountSmtpPassword)
ACCOUNT_REPLY_ADDRESS, ACCOUNT_REPLY_NAME = ids.AccountReplyAddress, ids.AccountReplyName
ACCOUNT_SENDMAIL, ACCOUNT_SAVE = ids.AccountUseSendmail, ids.AccountSave


def start_hailer(start_copy, tmp_path, server, password="", sendmail=False, env=None, ports=PORTS):
    """A copy whose list holds Bob (record 4) and "*Cyd" (record 0), set up
    to hail through server ("host:port"); ports None leaves the port dialog
    alone, so the account dialog is the first to save the settings."""
    folder = str(tmp_path / "ann")
    os.makedirs(folder, exist_ok=True)
    write_list(folder, {0: (0, "*Cyd", "10.1.2.3", ""), 4: (4, "Bob", PARTNER, "")})
    copy = start_copy("ann", folder=folder, env=env)
    if ports is not None:
        copy.configure(ports=ports)
    copy.main.command(CMD_ACCOUNT)
    dialog = copy.app.wait_window(dialog=ids.AccountSettingsDialogId)
    for control, value in ((ACCOUNT_SMTP_SERVER, server), (ACCOUNT_SMTP_ADDRESS, SENDER),
                           (ACCOUNT_SMTP_PASSWORD, password), (ACCOUNT_REPLY_ADDRESS, "ann@reply.example.org"),
                           (ACCOUNT_REPLY_NAME, "Ann A.")):
        dialog.set_text(control, value)
    if dialog.checked(ACCOUNT_SENDMAIL) != sendmail:
        dialog.click(ACCOUNT_SENDMAIL)
    dialog.click(ACCOUNT_SAVE)
    copy.app.wait_no_window(dialog=ids.AccountSettingsDialogId)
    return copy


def hail(copy, name="Bob", note=None):
    frame = open_list(copy, send_mode=True)
    if note is not None:
        frame.set_text(NOTE_FIELD, note)
    frame.double_click(NAME_LIST, item_index(frame, name))
    copy.app.wait_no_window(dialog=HAILING_LIST)


def wait_hail_button_back(copy, timeout=20):
    wait_until(lambda: copy.main.enabled(HAIL_BUTTON), timeout, "the Hail button enabled again")


def check_hail_text(data, note):
    """The message as the server saved it: the hail text with the added
    Date, From and Message-ID, every line ending with CR LF."""
    lines = data.decode("latin-1").split("\r\n")
    assert lines[0] == "Subject: &&$~VANTRELMSG~$&&"  # no address but loopback in the test's network
    assert lines[1] == "Reply-To: <ann@reply.example.org> (Ann A.)"
    assert re.fullmatch(r"Date: (Mon|Tue|Wed|Thu|Fri|Sat|Sun), \d{1,2} [A-Z][a-z]{2} \d{4} \d\d:\d\d:\d\d [+-]\d{4}",
                        lines[2]), lines[2]
    assert lines[3] == "From: " + SENDER
    assert re.fullmatch(r"Message-ID: <vantrel\.[0-9a-f]+\.[0-9a-f]+@example\.org>", lines[4]), lines[4]
    assert lines[5:] == ["", "QL%%Ports: R:%d T:%d F:%d" % PORTS, "QLH%Note: " + note, "", "", ""]
    assert b"\r" not in data.replace(b"\r\n", b"")


def test_a_hail_by_smtp_arrives_with_the_hail_text_and_the_envelope(start_copy, tmp_path):
    server = SmtpServer(str(tmp_path)).start()
    try:
        ann = start_hailer(start_copy, tmp_path, "127.0.0.1:%d" % server.port)
        # A pasted note of two lines: the line break becomes a blank.
        hail(ann, note="line one\nline two")
        ann.wait_title_seen(SENT, timeout=20)
        wait_until(lambda: len(server.messages()) == 1, 10, "the hail at the server")
        data, envelope = server.messages()[0]
        check_hail_text(data, "line one line two")
        assert envelope["mail_from"] == SENDER
        assert envelope["rcpt_tos"] == [PARTNER]
        assert envelope["helo"] == "127.0.0.1"  # the plain way names the server with HELO
        # The list switched listening on for the partner's call.
        ann.main.wait_text(LISTEN_BUTTON, "Listen ON")
        history = ann.main.title_history()
        steps = ["Initiating Hail message.", "Connecting with mail server.", "Sending Hail message to server.", SENT]
        assert [t for t in history if t in steps] == steps
        wait_hail_button_back(ann)

        # An empty note sends the default paragraph.
        hail(ann, note="")
        wait_until(lambda: len(server.messages()) == 2, 20, "the second hail at the server")
        data, _ = server.messages()[1]
        note = data.decode("latin-1").split("\r\n")[7][len("QLH%Note: "):]
        assert note.startswith(DEFAULT_NOTE_START) and len(note) == 384
        wait_hail_button_back(ann)
    finally:
        server.stop()


def test_on_a_fresh_profile_the_account_dialog_first_then_two_hails(start_copy, tmp_path):
    # The account dialog loads the settings when it opens: a fresh profile's
    # stored level once came back with it and kept the Hail button off.
    server = SmtpServer(str(tmp_path)).start()
    try:
        ann = start_hailer(start_copy, tmp_path, "127.0.0.1:%d" % server.port, ports=None)
        hail(ann, note="first")
        ann.wait_title_seen(SENT, timeout=20)
        wait_until(lambda: len(server.messages()) == 1, 10, "the first hail at the server")
        wait_hail_button_back(ann)
        # The account dialog once more (it loads the settings again), then the second hail.
        ann.main.command(CMD_ACCOUNT)
        dialog = ann.app.wait_window(dialog=ids.AccountSettingsDialogId)
        dialog.click(ACCOUNT_SAVE)
        ann.app.wait_no_window(dialog=ids.AccountSettingsDialogId)
        hail(ann, note="second")
        wait_until(lambda: len(server.messages()) == 2, 20, "the second hail at the server")
        wait_hail_button_back(ann)
        notes = [data.decode("latin-1").split("\r\n")[7] for data, _ in server.messages()]
        assert notes == ["QLH%Note: first", "QLH%Note: second"]
    finally:
        server.stop()


def test_a_server_that_greets_twice_and_drops_the_first_helo_gets_the_hail(start_copy, tmp_path):
    # The first HELO went before the server was ready: it greets again and
    # answers only the second HELO.
    server = ScriptedSmtpServer({"HELO": ["220 scripted.test ESMTP ready now", "250 scripted.test"]}).start()
    try:
        ann = start_hailer(start_copy, tmp_path, "127.0.0.1:%d" % server.port)
        hail(ann)
        ann.wait_title_seen(SENT, timeout=30)
        wait_hail_button_back(ann)
        assert ann.app.box_log() == []
        assert server.commands[:3] == ["HELO 127.0.0.1\r\n", "HELO 127.0.0.1\r\n", "MAIL FROM:<%s>\r\n" % SENDER]
        assert len(server.texts) == 1
    finally:
        server.stop()


REFUSALS = [
    # (case, refusal of the test server, box title or None, box text, notice)
    ("helo", "HELO:550 not you", "Attention! Server error #2!", "550 not you", None),
    ("mail", "MAIL:553 sender refused", "Attention! Server error #3!", "553 sender refused", None),
    ("rcpt", "RCPT:550 no such user", "Attention! Server error #4!", "550 no such user", None),
    ("data", "DATA:554 no thanks", "Attention! Server error #5!", "554 no thanks", REFUSED),
    ("text", "TEXT:554 looks like spam", None, None, REFUSED),
]


def check_refusal(ann, title, text, notice):
    if title is not None:
        box = ann.app.wait_box(timeout=20)
        assert box.title == title
        assert box.text.replace("\r\n", "\n").rstrip("\n") == text
        box.answer("ok")
    if notice is not None:
        ann.wait_title_seen(notice, timeout=20)
    wait_hail_button_back(ann)
    assert SENT not in ann.main.title_history()
    assert [b["title"] for b in ann.app.box_log()] == ([title] if title else [])


@pytest.mark.parametrize("case,refusal,title,text,notice", REFUSALS, ids=[r[0] for r in REFUSALS])
def test_a_refusing_server_shows_its_box_and_notice(start_copy, tmp_path, case, refusal, title, text, notice):
    server = SmtpServer(str(tmp_path), refuse=[refusal]).start()
    try:
        ann = start_hailer(start_copy, tmp_path, "127.0.0.1:%d" % server.port)
        hail(ann)
        check_refusal(ann, title, text, notice)
        assert server.messages() == []
    finally:
        server.stop()


def test_a_multi_line_reply_to_helo_counts_as_a_refusal_on_the_plain_way(start_copy, tmp_path):
    server = ScriptedSmtpServer({"HELO": "250-scripted.test\r\n250 HELP"}).start()
    try:
        ann = start_hailer(start_copy, tmp_path, "127.0.0.1:%d" % server.port)
        hail(ann)
        check_refusal(ann, "Attention! Server error #2!", "250-scripted.test\n250 HELP", None)
        # The hail ends with QUIT.
        wait_until(lambda: server.commands[-1:] == ["QUIT\r\n"], 5, "QUIT")
        assert server.commands == ["HELO 127.0.0.1\r\n", "QUIT\r\n"]
    finally:
        server.stop()


def test_a_password_is_never_sent_over_an_unencrypted_connection(start_copy, tmp_path):
    # The server offers AUTH without TLS; the password stays home.
    server = SmtpServer(str(tmp_path), user=SENDER, password="Secret-4-ann", auth_over_plain=True).start()
    try:
        ann = start_hailer(start_copy, tmp_path, "127.0.0.1:%d" % server.port, password="Secret-4-ann")
        hail(ann)
        box = ann.app.wait_box(timeout=20)
        assert (box.title, box.text) == (
            "Attention!",
            "The mail server wants a login but offers no encryption. The password is not sent in plain text.")
        box.answer("ok")
        wait_hail_button_back(ann)
        assert server.messages() == []
        assert not any("Secret-4-ann" in t for t in ann.main.title_history())
    finally:
        server.stop()


def test_a_hail_by_submission_over_starttls_with_a_login(start_copy, tmp_path):
    ca = ThrowawayCa(str(tmp_path))
    server = SmtpServer(str(tmp_path), ca=ca, user=SENDER, password="Secret-4-ann").start()
    try:
        ann = start_hailer(start_copy, tmp_path, "localhost:%d" % server.port, password="Secret-4-ann",
                           env={"SSL_CERT_FILE": ca.cert})
        hail(ann, note="over TLS")
        ann.wait_title_seen(SENT, timeout=20)
        wait_until(lambda: len(server.messages()) == 1, 10, "the hail at the server")
        data, envelope = server.messages()[0]
        check_hail_text(data, "over TLS")
        assert envelope["tls"] is True
        assert envelope["user"] == SENDER
        assert (envelope["mail_from"], envelope["rcpt_tos"]) == (SENDER, [PARTNER])
    finally:
        server.stop()


def test_a_certificate_for_another_name_is_refused(start_copy, tmp_path):
    ca = ThrowawayCa(str(tmp_path))
    server = SmtpServer(str(tmp_path), ca=ca, user=SENDER, password="Secret-4-ann").start()
    try:
        # The certificate names "localhost"; the setting names the address.
        ann = start_hailer(start_copy, tmp_path, "127.0.0.1:%d" % server.port, password="Secret-4-ann",
                           env={"SSL_CERT_FILE": ca.cert})
        hail(ann)
        box = ann.app.wait_box(timeout=20)
        assert box.title == "Attention! No secure connection to the mail server!"
        box.answer("ok")
        wait_hail_button_back(ann)
        assert server.messages() == []
    finally:
        server.stop()


def write_msmtprc(home, port):
    os.makedirs(home, exist_ok=True)
    path = os.path.join(home, ".msmtprc")
    with open(path, "w") as f:
        f.write("defaults\nauth off\ntls off\n\naccount default\nhost 127.0.0.1\nport %d\nfrom %s\n"
                % (port, SENDER))
    os.chmod(path, 0o600)


def test_a_hail_through_sendmail_arrives(start_copy, tmp_path):
    assert os.access(MSMTP, os.X_OK), "no msmtp (scripts/install-test-deps.sh installs it)"
    server = SmtpServer(str(tmp_path)).start()
    try:
        home = str(tmp_path / "home")
        write_msmtprc(home, server.port)
        ann = start_hailer(start_copy, tmp_path, "unused.invalid", sendmail=True,
                           env={"HOME": home, "VANTREL_TEST_SENDMAIL": MSMTP})
        hail(ann, note="by sendmail")
        ann.wait_title_seen(SENT, timeout=30)
        wait_until(lambda: len(server.messages()) == 1, 10, "the hail at the server")
        data, envelope = server.messages()[0]
        check_hail_text(data, "by sendmail")
        assert (envelope["mail_from"], envelope["rcpt_tos"]) == (SENDER, [PARTNER])
        history = ann.main.title_history()
        steps = ["Initiating Hail message.", "Querying data .....", "Attempting to send Hailing message .....", SENT]
        assert [t for t in history if t in steps] == steps
        wait_hail_button_back(ann)
    finally:
        server.stop()


def test_a_sendmail_that_exits_with_1_shows_the_refused_notice(start_copy, tmp_path):
    ann = start_hailer(start_copy, tmp_path, "unused.invalid", sendmail=True,
                       env={"VANTREL_TEST_SENDMAIL": "/bin/false"})
    hail(ann)
    ann.wait_title_seen(REFUSED, timeout=30)
    wait_hail_button_back(ann)
    assert SENT not in ann.main.title_history()
    assert ann.app.box_log() == []


def test_a_direct_hail_record_hails_over_tcp_and_sends_no_mail(start_copy, tmp_path):
    server = ScriptedSmtpServer().start()
    try:
        ann = start_hailer(start_copy, tmp_path, "127.0.0.1:%d" % server.port)
        assert "INET" in ann.main.text(STATUS_LINE)
        frame = open_list(ann, send_mode=True)
        frame.double_click(NAME_LIST, item_index(frame, "*Cyd"))
        ann.app.wait_no_window(dialog=HAILING_LIST)
        # Nothing is reachable from the test's network but loopback.
        ann.wait_title_seen("Hailed party is NOT currently monitoring!", timeout=20)
        # A "*" record asks for the local-network address, and listening goes on
        # for the partner's call all the same.
        ann.main.wait_text(LISTEN_BUTTON, "Listen ON")
        ann.main.click(LISTEN_BUTTON)
        ann.main.wait_text(LISTEN_BUTTON, "Listen OFF")
        ann.main.wait_text(STATUS_LINE, lambda t: "NETW" in t)
        assert server.commands == []
    finally:
        server.stop()
