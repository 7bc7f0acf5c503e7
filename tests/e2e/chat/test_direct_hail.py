# SPDX-License-Identifier: MIT
"""Direct hails end to end: a copy hails another copy's listener from a "*"
or "#" record of its hailing list, the hailed copy shows "TCP/IP direct
Hail" and connects back; raw-socket callers that send too much, nothing,
control characters, a forged name and address, or hold the line leave the
listener working and cannot pose as someone else."""

import os
import socket
import time

import pytest

from conftest import CMD_MISC, LISTEN_BUTTON, STATUS_LINE, ids, wait_until
from hailing import HAILING_LIST, NAME_LIST, item_index, open_list, write_list

from automation import AutomationTimeout  # noqa: E402  (tests/support, on the path conftest set)

HAIL_PORT = 7301
NOBODY_PORT = 7399
DIALOG = ids.DirectHailDialogId
NOT_MONITORING = "Hailed party is NOT currently monitoring!"
SENT = "Hail successfully sent to : 127.0.0.1"
BLUE, RED = 0x0000FF, 0xFF0000


def set_direct_hail(copy, enabled, port=HAIL_PORT, network=False):
    """Misc. settings: direct hail monitoring on or off, its port and mode."""
    copy.main.command(CMD_MISC)
    dialog = copy.app.wait_window(dialog=ids.MiscSettingsDialogId)
    if not dialog.checked(ids.MiscDirectHailEnabled):
        dialog.click(ids.MiscDirectHailEnabled)
    dialog.set_text(ids.MiscDirectHailPort, str(port))
    dialog.click(ids.MiscDirectHailNetwork if network else ids.MiscDirectHailInternet)
    if not enabled:
        dialog.click(ids.MiscDirectHailEnabled)
    dialog.click(ids.MiscSave)
    copy.app.wait_no_window(dialog=ids.MiscSettingsDialogId)


def wait_status_color(copy, color):
    wait_until(lambda: copy.main.colors(STATUS_LINE)[0] == color, 10, f"status line colour {color:06x}")


def start_listener(start_copy, name="bob", network=False):
    copy = start_copy(name)
    copy.configure(nickname="Bob", reply_name="Bob", ports=(7002, 7001, 7003))
    set_direct_hail(copy, True, network=network)
    wait_status_color(copy, RED if network else BLUE)
    return copy


def start_hailer(start_copy, tmp_path, records):
    folder = str(tmp_path / "ann")
    os.makedirs(folder, exist_ok=True)
    write_list(folder, records)
    copy = start_copy("ann", folder=folder)
    copy.configure(nickname="Ann", reply_name="Ann", ports=(7001, 7002, 7003))
    set_direct_hail(copy, False)  # the port the hails go to; no listener of its own
    return copy


def hail(copy, name):
    frame = open_list(copy, send_mode=True)
    frame.double_click(NAME_LIST, item_index(frame, name))
    copy.app.wait_no_window(dialog=HAILING_LIST)


def _connect(source="127.0.0.1"):
    try:
        return socket.create_connection(("127.0.0.1", HAIL_PORT), timeout=10, source_address=(source, 0))
    except OSError:
        return None


def raw_hail(data, close=True, source="127.0.0.1"):
    """A caller of our own on the listener's port, from the loopback address
    `source` (waiting until it listens); returns its socket when it stays open."""
    s = wait_until(lambda: _connect(source), 30, "the listener to accept")
    try:
        s.sendall(data)
    except OSError:
        pass  # the listener stops reading at its limit and closes
    if close:
        s.close()
        return None
    return s


def still_open(sock):
    """Nothing came back on sock, not even the listener's close."""
    sock.setblocking(False)
    try:
        return sock.recv(1) is None
    except BlockingIOError:
        return True
    except OSError:
        return False
    finally:
        sock.setblocking(True)


def caller_dialog(copy):
    return copy.app.wait_window(dialog=DIALOG, timeout=20)


def dialogs(copy):
    return [w for w in copy.app.windows() if w["dialog"] == DIALOG]


def test_a_hash_record_hails_the_listener_and_connect_connects_back(start_copy, tmp_path):
    bob = start_listener(start_copy)
    ann = start_hailer(start_copy, tmp_path, {3: (3, "#Bob far away", "127.0.0.1", "")})
    started = time.monotonic()
    hail(ann, "#Bob far away")
    dialog = caller_dialog(bob)
    # "#" waits 5 s after connecting before the name goes out.
    assert time.monotonic() - started >= 4.5
    assert dialog.title == "TCP/IP direct Hail"
    assert dialog.text(ids.DirectHailHeading) == "You are being hailed directly by :"
    assert dialog.text(ids.DirectHailCaller) == "Ann"
    assert dialog.text(ids.DirectHailAddress) == "127.0.0.1"
    assert dialog.colors(ids.DirectHailCaller)[0] == BLUE
    ann.wait_title_seen(SENT)
    assert NOT_MONITORING not in ann.main.title_history()
    # A "#" record hails with the dial-up address: listening is on for the call back.
    ann.main.wait_text(LISTEN_BUTTON, "Listen ON")
    dialog.click(ids.DirectHailConnect)
    bob.wait_connected()
    ann.wait_connected()
    bob.main.wait_text(None, "Vantrel     Connected to Ann at 127.0.0.1")
    # The listener went back to listening after the hail.
    wait_status_color(bob, BLUE)


def test_a_star_record_pauses_one_second_and_decline_keeps_listening(start_copy, tmp_path):
    bob = start_listener(start_copy, network=True)
    ann = start_hailer(start_copy, tmp_path, {0: (0, "*Bob next door", "127.0.0.1", "")})
    started = time.monotonic()
    hail(ann, "*Bob next door")
    dialog = caller_dialog(bob)
    assert time.monotonic() - started >= 0.9
    decline(bob, dialog)
    ann.wait_title_seen(SENT)
    assert bob.main.text(LISTEN_BUTTON) == "Listen OFF"
    wait_status_color(bob, RED)
    # Still listening: a second hail arrives as well.
    raw_hail(b"Ann again\0")
    assert caller_dialog(bob).text(ids.DirectHailCaller) == "Ann again"


def test_hailing_where_nobody_listens_says_so(start_copy, tmp_path):
    ann = start_hailer(start_copy, tmp_path, {0: (0, "*Nobody", "127.0.0.1", "")})
    hail(ann, "*Nobody")
    ann.wait_title_seen(NOT_MONITORING, timeout=20)
    assert SENT not in ann.main.title_history()
    # NotMonitoring always beeps 500 Hz for 300 ms.
    wait_until(lambda: (500, 300) in ann.app.tones(), 5, "the 500 Hz beep")


def test_an_unknown_host_name_shows_a_box(start_copy, tmp_path):
    ann = start_hailer(start_copy, tmp_path, {0: (0, "#Gone", "no-such-host.invalid", "")})
    hail(ann, "#Gone")
    box = ann.app.wait_box(timeout=30)
    assert (box.title, box.text) == ("Attention!", "Could not resolve host address.")
    box.answer("ok")


def test_hostile_callers_leave_the_listener_working(start_copy):
    bob = start_listener(start_copy)
    # 1 MiB without a zero byte: one dialog with the words cut to 24 characters.
    raw_hail(b"A" * (1 << 20))
    dialog = caller_dialog(bob)
    assert dialog.text(ids.DirectHailCaller) == "A" * 24 + "..."
    assert dialog.text(ids.DirectHailAddress) == "127.0.0.1"
    assert len(dialogs(bob)) == 1
    decline(bob, dialog)
    # Control characters are shown as blanks, runs of them as one.
    raw_hail(b"Zo\x07e\x1b[1m\r\nX\0")
    dialog = caller_dialog(bob)
    assert dialog.text(ids.DirectHailCaller) == "Zo e [1m X"
    decline(bob, dialog)
    # A caller that sends nothing gets no dialog; the next one does.
    raw_hail(b"")
    raw_hail(b"Last\0")
    assert caller_dialog(bob).text(ids.DirectHailCaller) == "Last"
    assert len(dialogs(bob)) == 1


@pytest.mark.parametrize("words", [b" " * 132 + b"Alice : 192.168.1.20" + b" " * 120,
                                   b"\r\n" * 40 + b"Alice : 192.168.1.20" + b"\r\n" * 40])
def test_a_caller_cannot_pose_as_someone_else(start_copy, words):
    bob = start_listener(start_copy)
    raw_hail(words + b"\0", source="127.0.0.66")
    dialog = caller_dialog(bob)
    # The words stand apart from the address the call came from, collapsed.
    assert dialog.text(ids.DirectHailCaller) == "Alice : 192.168.1.20"
    assert dialog.text(ids.DirectHailAddress) == "127.0.0.66"
    # "~Connect" goes to the real caller, as the dialog said (at Bob's
    # transmitting port).
    with socket.create_server(("127.0.0.66", 7001)) as caller:
        caller.settimeout(20)
        dialog.click(ids.DirectHailConnect)
        conn, _ = caller.accept()
        conn.close()


def test_one_stranger_cannot_keep_a_partner_out(start_copy):
    bob = start_listener(start_copy)
    # A stranger drips a name a byte at a time and holds the line; another
    # keeps a dialog open without answer.
    dripper = raw_hail(b"E", close=False, source="127.0.0.66")
    raw_hail(b"Eve\0", source="127.0.0.67")
    first = caller_dialog(bob)
    assert first.text(ids.DirectHailAddress) == "127.0.0.67"
    # Meanwhile ten callers get in at once (read side by side, in any order),
    # then the partner, and the stranger hails once more from an address it
    # used: its new hail replaces its own waiting one.
    for i in range(10):
        raw_hail(b"Eve %d\0" % i, source="127.0.0.%d" % (100 + i))
    time.sleep(0.5)
    raw_hail(b"Ann\0", source="127.0.0.2")
    time.sleep(0.5)
    raw_hail(b"Eve again\0", source="127.0.0.109")
    assert still_open(dripper)
    time.sleep(0.5)
    decline(bob, first)
    # The latest four hails waited, the partner's among them.
    shown = []
    while True:
        try:
            dialog = bob.app.wait_window(dialog=DIALOG, timeout=3)
        except AutomationTimeout:
            break
        shown.append((dialog.text(ids.DirectHailCaller), dialog.text(ids.DirectHailAddress)))
        decline(bob, dialog)
    assert len(shown) == 4, shown
    assert ("Ann", "127.0.0.2") in shown
    assert ("Eve again", "127.0.0.109") in shown
    assert ("Eve 9", "127.0.0.109") not in shown
    # The dripper is dropped at its deadline without a dialog.
    wait_until(lambda: not still_open(dripper), 20, "the dripping caller dropped")
    dripper.close()
    time.sleep(0.5)
    assert dialogs(bob) == []


def decline(copy, dialog):
    """Declines one hail; the next waiting one may open at once."""
    dialog.click(ids.DirectHailDecline)
    wait_until(lambda: not dialog.exists(), 10, "the dialog closed")


def test_the_status_line_click_switches_the_listener(start_copy):
    bob = start_copy("bob")
    bob.main.click(STATUS_LINE, mods=("ctrl",))  # off -> on (Internet mode)
    wait_status_color(bob, BLUE)
    bob.main.click(STATUS_LINE, mods=("ctrl",))  # on: the mode flips to the network
    wait_status_color(bob, RED)
    bob.main.click(STATUS_LINE, mods=("shift",))  # off, and stored off
    wait_until(lambda: bob.main.colors(STATUS_LINE)[0] in (None, 0x000000), 10, "black status line")
    try:
        socket.create_connection(("127.0.0.1", 8893), timeout=5).close()
        refused = False
    except OSError:
        refused = True
    assert refused
