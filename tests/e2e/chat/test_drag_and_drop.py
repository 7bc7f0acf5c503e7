# SPDX-License-Identifier: MIT
"""Files dropped on LocalEntry (sent, pasted or left alone) and the
conversation dragged out of RemoteArea, with two real copies."""

import os
import stat

import pytest

from conftest import CMD_WAKE_UP, LOCAL_ENTRY, REMOTE_AREA, ids, wait_until

DROP_CHOICE = ids.DropChoiceDialogId
SEND, PASTE, CANCEL = ids.DropChoiceSend, ids.DropChoicePaste, ids.DropChoiceCancel
INCOMING_FILE = ids.IncomingFileButton


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)
    return str(path)


def nothing_was_offered(ann, bob):
    """A wake-up call asked for now leaves after any offer asked for before
    it; once it has arrived, no offer came."""
    ann.main.menu(CMD_WAKE_UP)
    bob.wait_title_seen("Wake up and pay attention!")
    assert not bob.main.enabled(INCOMING_FILE)


@pytest.mark.parametrize("choice", ["send", "paste", "cancel"])
def test_one_dropped_file(pair, tmp_path, choice):
    ann, bob = pair
    path = write(tmp_path / "dropped.txt", b"dropped text")
    ann.main.drop_files(LOCAL_ENTRY, [path])
    dialog = ann.app.wait_window(dialog=DROP_CHOICE)
    assert dialog.info["title"] == "Send, Paste, or Cancel"
    dialog.click({"send": SEND, "paste": PASTE, "cancel": CANCEL}[choice])
    ann.app.wait_no_window(dialog=DROP_CHOICE)
    if choice == "send":
        wait_until(lambda: bob.main.enabled(INCOMING_FILE), 10, "the offer")
        bob.main.click(INCOMING_FILE)
        bob.app.wait_window(kind="file_dialog")
        assert bob.app.file_dialog()["name"] == "dropped.txt"
        bob.app.file_dialog_ok()
        bob.wait_title_seen("File successfully received!")
        with open(os.path.join(bob.folder, "dropped.txt"), "rb") as f:
            assert f.read() == b"dropped text"
    elif choice == "paste":
        ann.main.wait_text(LOCAL_ENTRY, "dropped text")
        nothing_was_offered(ann, bob)
        assert bob.main.text(REMOTE_AREA).count("dropped text") == 0
    else:
        nothing_was_offered(ann, bob)
        assert ann.main.text(LOCAL_ENTRY) == ""


def test_two_files_are_refused_and_ctrl_pastes_without_asking(pair, tmp_path):
    ann, bob = pair
    one = write(tmp_path / "one.txt", b"one")
    two = write(tmp_path / "two.txt", b"two")
    ann.main.drop_files(LOCAL_ENTRY, [one, two])
    # A drop handled after the refused one shows that nothing came of it.
    ann.main.drop_files(LOCAL_ENTRY, [one], mods="ctrl")
    ann.main.wait_text(LOCAL_ENTRY, "one")
    assert ann.app.find_window(dialog=DROP_CHOICE) is None
    assert ann.app.find_window(kind="message_box") is None
    nothing_was_offered(ann, bob)


@pytest.mark.parametrize("size,pasted", [(4000, True), (4001, False), (0, False)])
def test_ctrl_drop_pastes_files_of_at_most_4000_bytes(pair, tmp_path, size, pasted):
    ann, _ = pair
    path = write(tmp_path / "paste.txt", b"p" * size)
    ann.main.drop_files(LOCAL_ENTRY, [path], mods="ctrl")
    if pasted:
        ann.main.wait_text(LOCAL_ENTRY, "p" * size)
    else:
        box = ann.app.wait_box()
        assert (box.title, box.text) == ("Error!", "File size must be 4k bytes or less.")
        box.answer("ok")
        assert ann.main.text(LOCAL_ENTRY) == ""
    assert ann.app.find_window(dialog=DROP_CHOICE) is None


def test_a_drop_is_refused_while_an_offer_is_pending(pair, tmp_path):
    ann, bob = pair
    path = write(tmp_path / "first.txt", b"first")
    ann.main.drop_files(LOCAL_ENTRY, [path])
    ann.app.wait_window(dialog=DROP_CHOICE).click(SEND)
    wait_until(lambda: bob.main.enabled(INCOMING_FILE), 10, "the offer")
    # Both sides now have an offer pending: a drop is refused on either.
    for side in (ann, bob):
        side.main.drop_files(LOCAL_ENTRY, [path])
    # Wake-up calls both ways: once they arrived, the drops were long handled.
    ann.main.menu(CMD_WAKE_UP)
    bob.wait_title_seen("Wake up and pay attention!")
    bob.main.menu(CMD_WAKE_UP)
    ann.wait_title_seen("Wake up and pay attention!")
    assert ann.app.find_window(dialog=DROP_CHOICE) is None
    assert bob.app.find_window(dialog=DROP_CHOICE) is None


def test_the_conversation_dragged_out_as_temp1(pair):
    ann, bob = pair
    ann.say("first line")
    ann.say("second line")
    bob.wait_remote_line("[Ann] second line")
    bob.main.drag_out(REMOTE_AREA)
    temp = os.path.join(bob.folder, "TEMP1.TXT")
    wait_until(lambda: os.path.exists(temp), 5, "TEMP1.TXT")
    whole = bob.main.text(REMOTE_AREA)
    wait_until(lambda: open(temp, "rb").read() == whole.encode("latin-1"), 5, "the whole conversation")

    start = whole.index("second")
    bob.main.select_text(REMOTE_AREA, start, start + len("second line"))
    bob.main.drag_out(REMOTE_AREA)
    wait_until(lambda: open(temp, "rb").read() == b"second line", 5, "the selection")


def test_the_drag_out_replaces_a_planted_link_and_stays_private(pair, tmp_path):
    ann, bob = pair
    victim = tmp_path / "victim.txt"
    victim.write_bytes(b"precious\n")
    temp = os.path.join(bob.folder, "TEMP1.TXT")
    os.symlink(str(victim), temp)
    ann.say("not for the link")
    bob.wait_remote_line("[Ann] not for the link")
    bob.main.drag_out(REMOTE_AREA)
    wait_until(lambda: not os.path.islink(temp), 5, "TEMP1.TXT replaced")
    assert victim.read_bytes() == b"precious\n"
    assert open(temp, "rb").read() == bob.main.text(REMOTE_AREA).encode("latin-1")
    assert stat.S_IMODE(os.stat(temp).st_mode) == 0o600
    assert [n for n in os.listdir(bob.folder) if n.startswith("TEMP1.TXT.")] == []


def test_fonts_and_colours_chosen_in_dialogs_are_remembered(start_copy):
    ann = start_copy("ann")
    ann.main.menu(ids.PopLocalFont)
    ann.app.wait_window(title="Font of the typing area")
    ann.app.answer_picker("14.Monospace Bold")
    wait_until(lambda: ann.main.font(LOCAL_ENTRY) == "14.Monospace Bold", 5, "the font")
    ann.main.menu(ids.PopRemoteBackColor)
    ann.app.wait_window(title="Background colour of the conversation")
    ann.app.answer_picker("#102030")
    wait_until(lambda: ann.main.colors(REMOTE_AREA)[1] == 0x102030, 5, "the colour")
    # Cancelled dialogs change nothing.
    ann.main.menu(ids.PopRemoteForeColor)
    ann.app.wait_window(title="Text colour of the conversation")
    ann.app.answer_picker(None)
    ann.app.wait_no_window(title="Text colour of the conversation")
    ann.app.process.terminate()
    ann.app.process.wait(timeout=10)

    again = start_copy("ann")
    assert again.main.font(LOCAL_ENTRY) == "14.Monospace Bold"
    assert again.main.colors(REMOTE_AREA)[1] == 0x102030
