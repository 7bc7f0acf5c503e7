# SPDX-License-Identifier: MIT
"""Two real copies of the chat program talking over 127.0.0.1."""

import socket
import time

import pytest
from conftest import (CMD_DISCONNECT, CMD_REMOTE_INFO, CMD_WAKE_UP, ECHO_BUTTON, LISTEN_BUTTON, LOCAL_ENTRY,
                      REMOTE_AREA, STATUS_LINE, ids, wait_until)

GREETING = "***  You have connected to {}  ***"


def test_greetings_name_each_side_and_lines_travel_both_ways(pair):
    ann, bob = pair
    # Each side shows the other's greeting as its first line.
    ann.wait_remote_line("[Bob] " + GREETING.format("Bob"))
    bob.wait_remote_line("[Ann] " + GREETING.format("Ann"))

    bob.say("hello")
    ann.wait_remote_line("[Bob] hello")
    bob.wait_remote_line("<Bob> hello")
    ann.say("hi")
    bob.wait_remote_line("[Ann] hi")
    ann.wait_remote_line("<Ann> hi")
    # The typing area is emptied after each line.
    assert bob.main.text(LOCAL_ENTRY) == ""
    # Both connected copies beeped their "connected" sequence.
    for side in (ann, bob):
        assert side.app.tones()[:3] == [(1200, 50), (1600, 50), (2000, 50)]


def test_several_lines_in_quick_succession_all_arrive_in_order(pair):
    ann, bob = pair
    for i in range(20):
        bob.say(f"line {i}")
    ann.wait_remote_line("[Bob] line 19")
    shown = [l for l in ann.remote_lines() if l.startswith("[Bob] line ")]
    assert shown == [f"[Bob] line {i}" for i in range(20)]


def test_echo_nudge_and_remote_party_information(pair):
    ann, bob = pair
    bob.main.click(ECHO_BUTTON)
    bob.wait_title_seen("Still connected!")
    wait_until(lambda: (1200, 50) in bob.app.tones()[3:], 5, "the echo beep")

    ann.main.command(CMD_WAKE_UP)
    bob.wait_title_seen("Wake up and pay attention!")
    ann.wait_title_seen("Wake up was received!")
    wake_up = [(1500, 50), (500, 50), (100, 50), (500, 50), (1500, 50)]
    wait_until(lambda: bob.app.tones()[-5:] == wake_up, 10, "the wake-up beeps")
    # After the notices the titles come back.
    bob.main.wait_text(None, "Vantrel     Connected to Ann at 127.0.0.1", timeout=10)

    bob.main.command(CMD_REMOTE_INFO)
    info = bob.app.wait_window(dialog=ids.RemotePartyDialogId)
    assert info.title == "Remote party information"
    assert info.text(ids.RemotePartyVersion) == "Vantrel ver. 0.994"
    assert info.text(ids.RemotePartyFilePort) == "7003"
    assert info.text(ids.RemotePartyAddress) == "127.0.0.1"
    info.click(ids.RemotePartyOk)
    bob.app.wait_no_window(dialog=ids.RemotePartyDialogId)


def test_a_line_of_4000_characters_arrives_whole_and_the_typing_area_holds_no_more(pair):
    ann, bob = pair
    long_line = "".join(chr(ord("a") + i % 26) for i in range(4000))
    bob.main.set_text(LOCAL_ENTRY, long_line)
    bob.main.type(LOCAL_ENTRY, "\n")
    ann.wait_remote_line("[Bob] " + long_line)
    # A 4001st character does not go in; a longer text is refused by the
    # sender itself (tests/chat/session/typed_text_test.cpp).
    bob.main.set_text(LOCAL_ENTRY, long_line + "x")
    assert len(bob.main.text(LOCAL_ENTRY)) == 4000


def test_disconnect_beeps_twice_and_both_sides_return_to_listen_off(pair):
    ann, bob = pair
    before = len(ann.app.tones())
    ann.main.click(LISTEN_BUTTON)
    box = ann.app.wait_box()
    assert box.title == "Are you sure you want to disconnect?"
    assert box.text == "Press OK to disconnect or Cancel to abort the operation."
    box.answer("ok")
    ann.main.wait_text(LISTEN_BUTTON, "Listen OFF")
    assert ann.app.tones()[before:before + 2] == [(800, 100), (1200, 50)]
    assert ann.main.title == "Vantrel"
    # The partner learns of the end from the closed connection.
    bob.main.wait_text(LISTEN_BUTTON, "Listen OFF")
    wait_until(lambda: bob.app.tones()[-2:] == [(800, 100), (1200, 50)], 5, "the partner's two tones")
    assert bob.main.title == "Vantrel"


def test_cancelling_the_disconnect_question_keeps_the_session(pair):
    ann, bob = pair
    ann.main.click(LISTEN_BUTTON)
    ann.app.wait_box().answer("cancel")
    ann.main.wait_text(LISTEN_BUTTON, "Connected!")
    bob.say("still here")
    ann.wait_remote_line("[Bob] still here")


def test_connect_by_name(start_copy):
    ann = start_copy("ann")
    bob = start_copy("bob")
    ann.configure(nickname="Ann", ports=(7011, 7012, 7013))
    bob.configure(nickname="Bob", ports=(7012, 7011, 7013))
    ann.listen()
    bob.manual_connect("localhost")
    bob.wait_connected()
    ann.wait_connected()
    bob.say("by name")
    ann.wait_remote_line("[Bob] by name")


def test_connecting_where_nobody_listens_flashes_could_not_connect(start_copy):
    # Port entries hold four digits; inside the test's own network namespace
    # nobody listens on 7021.
    bob = start_copy("bob")
    bob.configure(ports=(7022, 7021, 7023))
    bob.manual_connect("127.0.0.1")
    wait_until(lambda: bob.main.title_history().count("Could NOT connect!") == 3, 15, "three notices")
    bob.main.wait_text(None, "Vantrel", timeout=5)
    assert bob.main.text(LISTEN_BUTTON) == "Listen OFF"
    assert bob.main.enabled(LISTEN_BUTTON)


def test_a_partner_that_never_answers_is_given_up_after_the_animation(start_copy):
    # A listener whose one-place queue is full leaves further connects pending.
    server = socket.socket()
    server.bind(("127.0.0.1", 7031))
    server.listen(0)
    port = 7031
    fillers = []
    try:
        for _ in range(3):
            s = socket.socket()
            s.setblocking(False)
            s.connect_ex(("127.0.0.1", port))
            fillers.append(s)
        time.sleep(0.3)
        bob = start_copy("bob")
        bob.configure(ports=(7032, port, 7033))
        started = time.monotonic()
        bob.manual_connect("127.0.0.1")
        bob.wait_title_seen("Attempting connection at 127.0.0.1 ........")
        assert not bob.main.enabled(LISTEN_BUTTON)
        wait_until(lambda: "Could NOT connect!" in bob.main.title_history(), 20, "the time-out")
        waited = time.monotonic() - started
        if waited < 5:
            pytest.skip("this kernel refused the pending connect at once")
        wait_until(lambda: bob.main.title_history().count("Could NOT connect!") == 3, 10, "three notices")
        wait_until(lambda: bob.main.enabled(LISTEN_BUTTON), 5, "the Listen button back")
    finally:
        for s in fillers:
            s.close()
        server.close()


def test_a_receive_port_in_use_is_announced(start_copy):
    blocker = socket.socket()
    blocker.bind(("0.0.0.0", 7041))
    port = 7041
    try:
        ann = start_copy("ann")
        ann.configure(ports=(port, 7042, 7043))
        ann.main.click(LISTEN_BUTTON)
        ann.wait_title_seen("Receive port already in use!")
        ann.main.wait_text(LISTEN_BUTTON, "Listen OFF")
        wait_until(lambda: (1500, 50) in ann.app.tones(), 5, "the notice's beep")
    finally:
        blocker.close()


def test_a_copy_started_with_a_hail_argument_connects_to_the_hailers_receiving_port(start_copy):
    ann = start_copy("ann")
    ann.configure(nickname="Ann", ports=(7051, 7052, 7053))
    ann.listen()
    # The hail carries Ann's receiving port; the new copy's own ports differ.
    bob = start_copy("bob", args=["-HN127.0.0.1@7051@7052@7053"])
    bob.wait_connected()
    ann.wait_connected()
    # The ports of the hail are now the copy's own.
    assert "R:7051  T:7052  F:7053" in bob.main.text(STATUS_LINE)
    bob.say("answering your hail")
    ann.wait_remote_line("[] answering your hail")


def test_a_damaged_hail_argument_tries_no_connection(start_copy):
    bob = start_copy("bob", args=["-HN127.0.0.1@7061@7062"])
    wait_until(lambda: "Could NOT connect!" in bob.main.title_history(), 10, "the notice")
    assert "R:6667  T:6667  F:21" in bob.main.text(STATUS_LINE)


def test_listen_then_disconnect_without_a_partner_asks_nothing(start_copy):
    ann = start_copy("ann")
    ann.configure(ports=(7071, 7072, 7073))
    ann.listen()
    assert ann.main.text(STATUS_LINE) == "Listening for connection on Ports : R:7071  T:7072  "
    tones = len(ann.app.tones())
    ann.main.command(CMD_DISCONNECT)
    ann.main.wait_text(LISTEN_BUTTON, "Listen OFF")
    assert len(ann.app.tones()) == tones
    assert ann.app.find_window(kind="message_box") is None
