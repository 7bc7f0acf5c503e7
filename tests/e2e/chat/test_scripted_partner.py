# SPDX-License-Identifier: MIT
"""A real copy of the chat program against a partner scripted at the byte
level: what a partner may send, well formed or not."""

import socket
import time

from conftest import LISTEN_BUTTON, REMOTE_AREA, wait_until


def connect_to(copy, port):
    sock = socket.create_connection(("127.0.0.1", port), timeout=5)
    copy.wait_connected()
    return sock


def read_messages(sock, count, timeout=5):
    """The next count NUL-ended messages the program sends."""
    sock.settimeout(timeout)
    data = b""
    while data.count(b"\0") < count:
        chunk = sock.recv(4096)
        assert chunk, "the program closed the connection"
        data += chunk
    return data.split(b"\0")[:count]


def test_several_messages_in_one_send_and_one_message_over_many_sends(start_copy):
    ann = start_copy("ann")
    ann.configure(nickname="Ann", reply_name="Ann", ports=(7301, 7302, 7303))
    ann.listen()
    sock = connect_to(ann, 7301)
    try:
        sock.sendall(b"000.00.00.000<Eve>***  You have connected to Eve  ***\0"
                     b"10.1.1.1<Eve>first\0" b"10.1.1.1<Eve>second\0")
        ann.wait_remote_line("[Eve] second")
        assert "[Eve] first" in ann.remote_lines()
        ann.main.wait_text(None, "Vantrel     Connected to Eve at 127.0.0.1")
        for piece in (b"10.1.1.1<E", b"ve>sl", b"owly\0"):
            sock.sendall(piece)
            time.sleep(0.05)
        ann.wait_remote_line("[Eve] slowly")
        # The accepting side's greeting reaches the partner.
        greeting = read_messages(sock, 1)[0]
        assert greeting.endswith(b"<Ann>***  You have connected to Ann  ***")
    finally:
        sock.close()


def test_malformed_and_overlong_messages_are_shown_safely(start_copy):
    ann = start_copy("ann")
    ann.configure(ports=(7311, 7312, 7313))
    ann.listen()
    sock = connect_to(ann, 7311)
    try:
        sock.sendall(b"x<Eve>***  You have connected to Eve  ***\0")
        sock.sendall(b"no brackets at all\0")
        sock.sendall(b"1.2.3.4<no closing bracket\0")
        # An encrypted line that nobody here can decrypt keeps its brackets.
        sock.sendall(b"6.66.66.999<Eve>cipher\x01\x02\0")
        ann.wait_remote_line("[Eve] cipher\x01\x02")
        lines = ann.remote_lines()
        assert "no brackets at all" in lines
        assert "<no closing bracket" in lines
        greeting = read_messages(sock, 1)[0]
        assert b"***  You have connected to" in greeting
        # A message longer than the receiver's buffer is cut, and what follows
        # it is read as usual: the echo request is answered.
        sock.sendall(b"1.2.3.4<Eve>" + b"y" * 5000 + b"\0" + b"1.2.3.4<qiletfilter02>\0")
        assert read_messages(sock, 1)[0].endswith(b"<qiletfilter03>")
        assert ann.main.text(LISTEN_BUTTON) == "Connected!"
    finally:
        sock.close()
    # The partner's leaving ends the session.
    ann.main.wait_text(LISTEN_BUTTON, "Listen OFF")


def test_control_messages_are_answered_and_unknown_ones_ignored(start_copy):
    ann = start_copy("ann")
    ann.configure(ports=(7321, 7322, 7323))
    ann.listen()
    sock = connect_to(ann, 7321)
    try:
        sock.sendall(b"1.2.3.4<Eve>***  You have connected to Eve  ***\0")
        greeting = read_messages(sock, 1)[0]
        assert b"***  You have connected to" in greeting
        sock.sendall(b"1.2.3.4<qiletfilter99>\0")
        sock.sendall(b"1.2.3.4<qiletfilter02>\0")
        assert read_messages(sock, 1)[0].endswith(b"<qiletfilter03>")
        sock.sendall(b"1.2.3.4<qiletfilter00>\0")
        reply = read_messages(sock, 1)[0]
        assert reply.endswith(b"<qiletfilter01>Vantrel ver. 0.994\xb07323\xb0")
        # Control messages are never shown.
        assert not any("qiletfilter" in line for line in ann.remote_lines())
        # Shorter than a control message: a line like any other.
        sock.sendall(b"1.2.3.4<qiletfilter0\0")
        ann.wait_remote_line("<qiletfilter0")
    finally:
        sock.close()


def test_a_flood_of_lines_is_shown_whole_and_in_order(start_copy):
    """Lines that come faster than the window shows them are all shown, in
    order, and counted; a line typed meanwhile comes after those that came
    before it, and the window keeps answering."""
    ann = start_copy("ann")
    ann.configure(nickname="Ann", reply_name="Ann", ports=(7331, 7332, 7333))
    ann.listen()
    sock = connect_to(ann, 7331)
    try:
        sock.sendall(b"000.00.00.000<Eve>***  You have connected to Eve  ***\0")
        ann.main.wait_text(None, "Vantrel     Connected to Eve at 127.0.0.1")
        base = ann.main.lines_appended(REMOTE_AREA)
        count = 5000
        sock.sendall(b"".join(b"10.1.1.1<Eve>line %05d\0" % i for i in range(count)))
        ann.app.request("ping")
        wait_until(lambda: ann.main.lines_appended(REMOTE_AREA) == base + count, 30, "the whole flood counted")
        ann.say("after")
        ann.wait_remote_line("<Ann> after")
        lines = ann.remote_lines()
        assert lines[-count - 1:] == [f"[Eve] line {i:05d}" for i in range(count)] + ["<Ann> after"]
        assert ann.main.lines_appended(REMOTE_AREA) == base + count + 1
    finally:
        sock.close()


def test_a_partner_connecting_right_after_disconnect_hears_nothing_of_the_last_session(start_copy):
    """Disconnect queues the cancel (12) for the connection it ends; a partner
    that connects before that message would have been due gets the greeting
    first and never the cancel."""
    ann = start_copy("ann")
    ann.configure(nickname="Ann", reply_name="Ann", ports=(7341, 7342, 7343))
    ann.listen()
    first = connect_to(ann, 7341)
    try:
        first.sendall(b"000.00.00.000<Eve>***  You have connected to Eve  ***\0")
        assert b"***  You have connected to" in read_messages(first, 1)[0]
        ann.app.answer_next_box("ok")
        ann.main.click(LISTEN_BUTTON)
        ann.main.wait_text(LISTEN_BUTTON, "Listen OFF")
        ann.listen()
        second = connect_to(ann, 7341)
    finally:
        first.close()
    try:
        greeting = read_messages(second, 1)[0]
        assert greeting.endswith(b"<Ann>***  You have connected to Ann  ***")
        # Nothing else follows: the old session's cancel is not sent here.
        second.settimeout(1.5)
        try:
            more = second.recv(4096)
        except socket.timeout:
            more = b""
        assert b"qiletfilter" not in more
    finally:
        second.close()
