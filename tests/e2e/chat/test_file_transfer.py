# SPDX-License-Identifier: MIT
"""File transfers between two real copies of the chat program: the offer, the
accept dialog, the file connection, rejecting, aborting and a partner that
dies, driven through the automation interface."""

import hashlib
import os
import signal
import socket
import subprocess
import threading
import time

import pytest

from conftest import ids, start_pair, wait_until

CMD_SEND_FILE, CMD_ABORT = ids.CmdSendFile, ids.CmdAbortTransfer
INCOMING_FILE = ids.IncomingFileButton
CHUNK = 8192


def sha256(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


def random_file(path, size):
    with open(path, "wb") as f:
        f.write(os.urandom(size))
    return str(path)


def sparse_file(path, size):
    """A file that reads as zeros without taking room on the disk."""
    with open(path, "wb") as f:
        f.truncate(size)
    return str(path)


def offer(sender, path):
    """Chooses "~Send file" and picks the file in the send dialog."""
    sender.main.menu(CMD_SEND_FILE)
    sender.app.wait_window(kind="file_dialog")
    sender.app.answer_file_dialog(path)


def open_accept_dialog(receiver):
    wait_until(lambda: receiver.main.enabled(INCOMING_FILE), 10, "IncomingFileButton enabled")
    receiver.main.click(INCOMING_FILE)
    return receiver.app.wait_window(kind="file_dialog")


def titles(copy):
    return copy.main.title_history()


def wait_title(copy, text, timeout=20):
    return wait_until(lambda: text in titles(copy), timeout, f"title {text!r}")


def wait_idle(copy):
    """The verdict pause is over: the normal title is back."""
    wait_until(lambda: copy.main.title.startswith("Vantrel"), 15, "the normal title")


def leftovers(folder, name):
    """Files in folder that carry the name of a transfer (the name itself or a temporary one)."""
    return sorted(f for f in os.listdir(folder) if f.startswith(name))


def transfer(sender, receiver, path):
    """One whole transfer: offer, accept as proposed, both verdicts."""
    offer(sender, path)
    dialog = open_accept_dialog(receiver)
    state = receiver.app.file_dialog()
    assert state["name"] == os.path.basename(path)
    size = os.path.getsize(path)
    assert dialog.info["title"] == f"Accept this file transfer?  ({size} bytes)"
    receiver.app.file_dialog_ok()
    wait_title(receiver, "File successfully received!", timeout=60)
    wait_title(sender, "File was successfully sent!", timeout=60)
    return os.path.join(state["folder"], state["name"])


def test_a_random_file_arrives_unchanged_in_both_directions(pair, tmp_path):
    ann, bob = pair
    source = random_file(tmp_path / "random.bin", 5 * 1024 * 1024)
    received = transfer(ann, bob, source)
    assert os.path.dirname(received) == bob.folder
    assert sha256(received) == sha256(source)
    assert leftovers(bob.folder, "random.bin") == ["random.bin"]

    back = random_file(tmp_path / "back.bin", 5 * 1024 * 1024 + 123)
    wait_idle(ann)
    wait_idle(bob)
    received = transfer(bob, ann, back)
    assert os.path.dirname(received) == ann.folder
    assert sha256(received) == sha256(back)
    assert leftovers(ann.folder, "back.bin") == ["back.bin"]


def test_a_file_over_a_long_link_arrives_unchanged(start_copy, link_emulator, tmp_path):
    """Ann's file connection goes through the link emulator (25 ms each way,
    100 Mbit/s) to Bob's file port; the chat connection goes straight."""
    link_emulator(listen=7103, to=7003)
    ann, bob = start_pair(start_copy, ann_ports=(7001, 7002, 7103), bob_ports=(7002, 7001, 7003))
    source = random_file(tmp_path / "long.bin", 20 * 1024 * 1024)
    received = transfer(ann, bob, source)
    assert sha256(received) == sha256(source)
    assert leftovers(bob.folder, "long.bin") == ["long.bin"]
    sent = [t for t in titles(ann) if t.startswith("Pct. sent : ")]
    assert sent == [f"Pct. sent : {p}%" for p in range(101)]


def test_progress_of_a_three_chunk_file(pair, tmp_path):
    ann, bob = pair
    source = random_file(tmp_path / "three.bin", 3 * CHUNK - 100)
    transfer(ann, bob, source)
    for side, opening in ((ann, "Pct. sent : "), (bob, "Pct. received : ")):
        shown = [t for t in titles(side) if t.startswith(opening)]
        assert shown == [opening + p for p in ("33%", "66%", "100%")]


def test_an_empty_file_is_an_empty_transfer_that_completes(pair, tmp_path):
    ann, bob = pair
    source = tmp_path / "empty.txt"
    source.write_bytes(b"")
    received = transfer(ann, bob, str(source))
    assert os.path.getsize(received) == 0


def test_the_send_dialog_shows_the_selected_files_size(pair):
    ann, bob = pair
    with open(os.path.join(ann.folder, "notes.txt"), "wb") as f:
        f.write(b"x" * 1234)
    ann.main.menu(CMD_SEND_FILE)
    dialog = ann.app.wait_window(kind="file_dialog")
    assert dialog.info["title"] == "File Transfer"
    state = ann.app.file_dialog()
    assert "Send file" in state["ok_label"]
    # With no upload folder set the dialog starts in the program's folder.
    assert state["folder"] == ann.folder
    ann.app.file_dialog_select("notes.txt")
    wait_until(lambda: ann.app.find_window(kind="file_dialog").info["title"]
               == "File transfer  -  selected file : 1234  bytes", 5, "the size in the title")
    ann.app.answer_file_dialog(None)
    ann.app.wait_no_window(kind="file_dialog")
    assert ann.main.menu_item(CMD_SEND_FILE)["enabled"]


def test_a_rejected_offer(pair, tmp_path):
    ann, bob = pair
    source = random_file(tmp_path / "no.bin", 100)
    offer(ann, source)
    wait_title(ann, "Waiting for file transfer decision .........")
    open_accept_dialog(bob)
    bob.app.answer_file_dialog(None)
    wait_until(lambda: titles(ann).count("File transfer rejected!") == 3, 15, "three rejections")
    assert not leftovers(bob.folder, "no.bin")
    # The offering side can offer again.
    wait_idle(ann)
    received = transfer(ann, bob, source)
    assert sha256(received) == sha256(source)


def test_an_existing_name_is_refused_by_the_accept_dialog(pair, tmp_path):
    ann, bob = pair
    source = random_file(tmp_path / "taken.bin", 100)
    with open(os.path.join(bob.folder, "taken.bin"), "wb") as f:
        f.write(b"mine")
    offer(ann, source)
    open_accept_dialog(bob)
    bob.app.file_dialog_ok()
    box = bob.app.wait_box()
    assert (box.title, box.text) == ("Attention!", "File already exists! Rename file to download it.")
    box.answer("ok")
    # The dialog stays open until another name is given.
    assert bob.app.find_window(kind="file_dialog") is not None
    bob.app.answer_file_dialog(None)
    wait_until(lambda: titles(ann).count("File transfer rejected!") == 3, 15, "three rejections")
    with open(os.path.join(bob.folder, "taken.bin"), "rb") as f:
        assert f.read() == b"mine"


@pytest.mark.parametrize("answer", ["ok", "cancel"])
def test_an_existing_target_replaced_or_kept(pair, tmp_path, answer):
    ann, bob = pair
    source = random_file(tmp_path / "exists.bin", 3 * CHUNK)
    target = os.path.join(bob.folder, "exists.bin")
    with open(target, "wb") as f:
        f.write(b"old contents")
    offer(ann, source)
    open_accept_dialog(bob)
    # Named directly, the path skips the dialog's own check: the file
    # connection's prompt decides.
    bob.app.answer_file_dialog(target)
    box = bob.app.wait_box(timeout=15)
    assert (box.title, box.text) == ("File already exists!",
                                     "Press OK to replace the file or Cancel to abort the transfer.")
    box.answer(answer)
    if answer == "ok":
        wait_title(bob, "File successfully received!")
        assert sha256(target) == sha256(source)
    else:
        wait_title(bob, "File transfer ABORTED!")
        with open(target, "rb") as f:
            assert f.read() == b"old contents"
    assert leftovers(bob.folder, "exists.bin") == ["exists.bin"]


def test_an_offer_while_one_is_pending_is_ignored(pair, tmp_path):
    ann, bob = pair
    first = random_file(tmp_path / "first.bin", 10)
    second = random_file(tmp_path / "second.bin", 20)
    offer(ann, first)
    wait_until(lambda: bob.main.enabled(INCOMING_FILE), 10, "IncomingFileButton enabled")
    # A second offer, sent past the disabled menu item.
    ann.main.command(CMD_SEND_FILE)
    ann.app.wait_window(kind="file_dialog")
    ann.app.answer_file_dialog(second)
    wait_until(lambda: titles(ann).count("Waiting for file transfer decision") >= 2, 10, "second offer")
    bob.main.click(INCOMING_FILE)
    dialog = bob.app.wait_window(kind="file_dialog")
    assert bob.app.file_dialog()["name"] == "first.bin"
    assert dialog.info["title"] == "Accept this file transfer?  (10 bytes)"
    bob.app.answer_file_dialog(None)


def abort_mid_transfer(pair, tmp_path, aborting):
    ann, bob = pair
    source = sparse_file(tmp_path / "big.bin", 4 << 30)
    offer(ann, source)
    open_accept_dialog(bob)
    bob.app.file_dialog_ok()
    side = ann if aborting == "sender" else bob
    wait_until(lambda: any(t.startswith("Pct.") for t in titles(side)), 30, "progress")
    side.main.menu(CMD_ABORT)
    wait_title(ann, "File transfer was ABORTED!")
    wait_title(bob, "File transfer ABORTED!")
    assert not leftovers(bob.folder, "big.bin")
    assert not any(t == "File successfully received!" for t in titles(bob))


@pytest.mark.parametrize("aborting", ["sender", "receiver"])
def test_abort_on_either_side_mid_transfer(pair, tmp_path, aborting):
    abort_mid_transfer(pair, tmp_path, aborting)


def test_a_strangers_connection_to_the_file_port_is_not_taken(pair, tmp_path):
    """While Bob waits on his file port for Ann's file, a stranger on another
    address connects first (Ann connects only once the acceptance reached
    her) and sends a file of the offered size: Bob closes it unread, and
    Ann's own file arrives."""
    stranger_address = "10.9.9.9"  # on the namespace's loopback: not a loopback address
    subprocess.run(["ip", "addr", "replace", stranger_address + "/32", "dev", "lo"], check=True)
    ann, bob = pair
    size = 20000
    source = random_file(tmp_path / "real.bin", size)
    seen = {}

    def stranger():
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            try:
                sock = socket.create_connection(("127.0.0.1", 7003), timeout=5,
                                                source_address=(stranger_address, 0))
                break
            except OSError:
                time.sleep(0.005)
        else:
            return
        with sock:
            seen["connected"] = True
            try:
                sock.sendall(b"X" * size)
                seen["answer"] = sock.recv(100)
            except OSError as e:
                seen["answer"] = e

    offer(ann, source)
    open_accept_dialog(bob)
    state = bob.app.file_dialog()
    knocking = threading.Thread(target=stranger)
    knocking.start()
    try:
        bob.app.file_dialog_ok()
        wait_title(bob, "File successfully received!", timeout=60)
        wait_title(ann, "File was successfully sent!", timeout=60)
    finally:
        knocking.join()
    assert seen.get("connected"), "the stranger never reached the file port"
    assert not isinstance(seen["answer"], bytes) or b"[@](@)!O]" not in seen["answer"]
    assert sha256(os.path.join(state["folder"], state["name"])) == sha256(source)
    assert "Could NOT connect!" not in titles(ann)


def test_the_sending_copy_killed_mid_transfer(pair, tmp_path):
    ann, bob = pair
    source = sparse_file(tmp_path / "big.bin", 4 << 30)
    offer(ann, source)
    open_accept_dialog(bob)
    bob.app.file_dialog_ok()
    wait_until(lambda: any(t.startswith("Pct. received") for t in titles(bob)), 30, "progress")
    ann.app.process.send_signal(signal.SIGKILL)
    ann.app.process.wait()
    wait_title(bob, "File transfer ABORTED!")
    assert not leftovers(bob.folder, "big.bin")


def test_the_partner_withdraws_an_accepted_offer(pair, tmp_path):
    """The offering side aborts before the answer; the acceptance is then
    answered with 07 and the file port is free for the next transfer."""
    ann, bob = pair
    source = random_file(tmp_path / "late.bin", 100)
    offer(ann, source)
    wait_until(lambda: bob.main.enabled(INCOMING_FILE), 10, "IncomingFileButton enabled")
    ann.main.menu(CMD_ABORT)
    wait_until(lambda: not ann.main.title.startswith("Waiting"), 10, "the wait over")
    # The cancel (12) leaves 550 ms after the abort; the acceptance comes after it.
    time.sleep(1.5)
    bob.main.click(INCOMING_FILE)
    bob.app.wait_window(kind="file_dialog")
    bob.app.file_dialog_ok()
    wait_until(lambda: titles(bob).count("File transfer rejected!") == 3, 15, "three rejections")
    # The listener closed at once: a new transfer can listen on the same port.
    again = random_file(tmp_path / "again.bin", 3000)
    wait_idle(ann)
    wait_idle(bob)
    received = transfer(ann, bob, again)
    assert sha256(received) == sha256(again)


def read_until(sock, marker, timeout=10):
    """Bytes from the chat connection until one message holds marker."""
    sock.settimeout(timeout)
    data = b""
    while marker not in data:
        chunk = sock.recv(4096)
        assert chunk, "the program closed the connection"
        data += chunk
    return data


def scripted_partner(start_copy):
    """Ann listens; a partner scripted byte by byte connects and greets."""
    ann = start_copy("ann")
    ann.configure(nickname="Ann", reply_name="Ann", ports=(7501, 7502, 7503))
    ann.listen()
    sock = socket.create_connection(("127.0.0.1", 7501), timeout=5)
    ann.wait_connected()
    sock.sendall(b"000.00.00.000<Eve>***  You have connected to Eve  ***\0")
    ann.main.wait_text(None, "Vantrel     Connected to Eve at 127.0.0.1")
    return ann, sock


@pytest.mark.parametrize("offered,proposed", [
    (b"../../etc/passwd", "passwd"),
    (b"..", "received-file"),
    (b"a\x01b/", "received-file"),
    (b"odd\x02name (1).txt", "odd_name (1).txt"),
])
def test_a_hostile_file_name_stays_in_the_chosen_folder(start_copy, offered, proposed):
    ann, sock = scripted_partner(start_copy)
    try:
        sock.sendall(b"10.9.9.9<qiletfilter05" + offered + b"\xb0  (5 bytes) 1>\0")
        open_accept_dialog(ann)
        state = ann.app.file_dialog()
        assert (state["folder"], state["name"]) == (ann.folder, proposed)
        before = set(os.listdir(os.path.dirname(ann.folder)))
        ann.app.file_dialog_ok()
        read_until(sock, b"<qiletfilter06>")
        data = socket.create_connection(("127.0.0.1", 7503), timeout=5)
        try:
            data.sendall(b"hello")
            data.settimeout(10)
            assert data.recv(10) == b"[@](@)!O]\0"
        finally:
            data.close()
        wait_title(ann, "File successfully received!")
        with open(os.path.join(ann.folder, proposed), "rb") as f:
            assert f.read() == b"hello"
        assert set(os.listdir(os.path.dirname(ann.folder))) == before
    finally:
        sock.close()


@pytest.mark.parametrize("fields,notice", [
    (b"x.bin\xb0  (12a bytes) 1", "File offer refused: its size is not a number!"),
    (b"x.bin\xb0  (9000 bytes) 1", "File offer refused: its chunk count does not fit its size!"),
])
def test_an_offer_that_cannot_be_carried_out_is_refused(start_copy, fields, notice):
    ann, sock = scripted_partner(start_copy)
    try:
        sock.sendall(b"10.9.9.9<qiletfilter05" + fields + b">\0")
        read_until(sock, b"<qiletfilter07>")
        wait_title(ann, notice)
        assert not ann.main.enabled(INCOMING_FILE)
    finally:
        sock.close()


def test_an_acceptance_with_nobody_on_the_file_port_is_could_not_connect(start_copy, tmp_path):
    """A partner that accepts at once and listens on no file port: the offer
    is over, "Could NOT connect!" shows three times, the normal title comes
    back and "~Send file" is enabled again."""
    ann, sock = scripted_partner(start_copy)
    try:
        source = random_file(tmp_path / "nobody.bin", 100)
        offer(ann, source)
        read_until(sock, b"<qiletfilter05")
        sock.sendall(b"10.9.9.9<qiletfilter06>\0")
        wait_until(lambda: titles(ann).count("Could NOT connect!") == 3, 15, "three failures")
        ann.main.wait_text(None, "Vantrel     Connected to Eve at 127.0.0.1")
        assert ann.main.menu_item(CMD_SEND_FILE)["enabled"]
        seen = len(titles(ann))
        time.sleep(1)
        assert not any(t.startswith("Waiting") for t in titles(ann)[seen:])
        assert ann.main.title == "Vantrel     Connected to Eve at 127.0.0.1"
    finally:
        sock.close()
