# SPDX-License-Identifier: MIT
"""The phrase window: phrases added, edited and deleted through its popup
menu with "phr.dat" checked byte by byte, a double click that sends the
whole phrase, the full list, and the window's place kept across a restart."""

import os
import struct

from conftest import LOCAL_ENTRY, ids, wait_until
from test_main_window import winpos_words

WINDOW, ADD_DIALOG, EDIT_DIALOG = ids.PhraseWindowId, ids.AddPhraseDialogId, ids.EditPhraseDialogId
LIST = ids.PhraseListBox
TITLE = "Double left click to send selection.  Right click for menu."
RECORD_COUNT = 100
# Words of the stored "WINPOS" block that hold the phrase window's place.
PHRASE_X_WORD = 10


def record_bytes(slot, text=""):
    """One 504-byte record: slot (signed 32-bit LE) and the text in 500 bytes."""
    data = text.encode("latin-1")[:499]
    return struct.pack("<i", slot) + data + b"\0" * (500 - len(data))


def list_bytes(records):
    return b"".join(record_bytes(*records[i]) if i in records else record_bytes(-1) for i in range(RECORD_COUNT))


def read_list(folder):
    """The bytes of phr.dat; None while there is none."""
    path = os.path.join(folder, "phr.dat")
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        return f.read()


def open_phrases(copy):
    copy.main.menu(ids.CmdPhrases)
    frame = copy.app.wait_window(dialog=WINDOW, kind="frame")
    frame.wait_text(None, TITLE)
    return frame


def add_phrase(copy, frame, text):
    before = read_list(copy.folder)
    frame.menu(ids.PopAddPhrase)
    dialog = copy.app.wait_window(dialog=ADD_DIALOG)
    assert dialog.title == "Add a favorite phrase"
    assert dialog.text(ids.PhraseLabel) == "Enter favorite phrase"
    dialog.set_text(ids.PhraseText, text)
    dialog.click(ids.PhraseSave)
    copy.app.wait_no_window(dialog=ADD_DIALOG)
    # The list saves and lists the phrase once the dialog has returned it.
    wait_until(lambda: read_list(copy.folder) != before, 5, "the phrase saved")


def items(frame):
    return frame.list_items(LIST)["items"]


def test_phrases_are_added_edited_and_deleted_and_the_file_follows_byte_by_byte(start_copy):
    ann = start_copy("ann")
    frame = open_phrases(ann)
    assert items(frame) == []
    assert not os.path.exists(os.path.join(ann.folder, "phr.dat"))

    add_phrase(ann, frame, "see you later")
    add_phrase(ann, frame, "Be right back")
    listed = frame.list_items(LIST)
    assert listed["items"] == ["Be right back", "see you later"]
    assert listed["handles"] == [1, 0]
    assert listed["selected"] == [0]
    assert read_list(ann.folder) == list_bytes({0: (0, "see you later"), 1: (1, "Be right back")})

    # An empty field saves nothing and keeps the dialog open.
    frame.menu(ids.PopAddPhrase)
    dialog = ann.app.wait_window(dialog=ADD_DIALOG)
    dialog.click(ids.PhraseSave)
    assert dialog.exists()
    dialog.click(ids.PhraseCancel)
    ann.app.wait_no_window(dialog=ADD_DIALOG)

    frame.select(LIST, items(frame).index("see you later"))
    frame.menu(ids.PopEditPhrase)
    dialog = ann.app.wait_window(dialog=EDIT_DIALOG)
    assert dialog.title == "Edit a favorite phrase"
    assert dialog.text(ids.PhraseText) == "see you later"
    dialog.set_text(ids.PhraseText, "two\nlines")
    dialog.click(ids.PhraseSave)
    ann.app.wait_no_window(dialog=EDIT_DIALOG)
    wait_until(lambda: "two\nlines" in items(frame), 5, "the list refreshed")
    assert read_list(ann.folder) == list_bytes({0: (0, "two\nlines"), 1: (1, "Be right back")})

    # Deleting only marks the record empty; the next add takes record 0 again.
    frame.select(LIST, items(frame).index("two\nlines"))
    frame.menu(ids.PopDeletePhrase)
    wait_until(lambda: items(frame) == ["Be right back"], 5, "the phrase gone")
    assert read_list(ann.folder) == list_bytes({0: (-1, "two\nlines"), 1: (1, "Be right back")})
    add_phrase(ann, frame, "x" * 600)
    assert read_list(ann.folder) == list_bytes({0: (0, "x" * 499), 1: (1, "Be right back")})


def test_a_long_phrase_is_listed_by_80_characters_and_sent_whole(pair):
    ann, bob = pair
    long_one = "".join(chr(ord("a") + i % 26) for i in range(120))
    twin = long_one[:80] + "Z" * 40
    frame = open_phrases(ann)
    add_phrase(ann, frame, long_one)
    add_phrase(ann, frame, twin)
    # Two phrases that share their first 80 characters: two equal lines.
    assert items(frame) == [long_one[:80], long_one[:80]]
    handles = frame.list_items(LIST)["handles"]
    frame.double_click(LIST, handles.index(0))
    bob.wait_remote_line("[Ann] " + long_one)
    ann.main.wait_text(LOCAL_ENTRY, "")
    # Text already typed goes out together with the phrase.
    ann.main.type(LOCAL_ENTRY, "Look: ")
    frame.double_click(LIST, handles.index(1))
    bob.wait_remote_line("[Ann] Look: " + twin)


def test_a_full_list_shows_a_box_and_writes_nothing(start_copy, tmp_path):
    folder = str(tmp_path / "ann")
    os.makedirs(folder)
    full = list_bytes({i: (i, "phrase %d" % i) for i in range(RECORD_COUNT)})
    with open(os.path.join(folder, "phr.dat"), "wb") as f:
        f.write(full)
    ann = start_copy("ann", folder=folder)
    frame = open_phrases(ann)
    assert len(items(frame)) == RECORD_COUNT
    frame.menu(ids.PopAddPhrase)
    box = ann.app.wait_box()
    assert (box.title, box.text) == ("Attention!",
                                      "The phrase list is full (100 phrases). Delete a phrase before adding a new one.")
    box.answer("ok")
    assert ann.app.find_window(dialog=ADD_DIALOG) is None
    assert read_list(folder) == full


def ini_byte_array(raw):
    return "@ByteArray(" + "".join("\\x%02x" % b for b in raw) + ")"


def test_the_window_keeps_its_place_across_a_restart(start_copy, tmp_path):
    folder = str(tmp_path / "ann")
    ann = start_copy("ann", folder=folder)
    frame = open_phrases(ann)
    assert frame.position() == (80, 70, 400, 400)
    frame.close()
    ann.app.wait_no_window(dialog=WINDOW)
    ann.app.quit()
    ann.app.wait_exit()
    words = list(winpos_words(ann.profile_bytes()))
    assert words[PHRASE_X_WORD:PHRASE_X_WORD + 4] == [80, 70, 400, 400]

    # Another place in the profile, and the phrase window opening at start.
    words[PHRASE_X_WORD:PHRASE_X_WORD + 5] = [130, 110, 320, 260, 1]
    path = os.path.join(folder, "VANTREL.INI")
    with open(path, "r", encoding="latin-1") as f:
        lines = f.read().splitlines()
    raw = struct.pack("<60i", *words)
    lines = ["WINPOS=" + ini_byte_array(raw) if l.startswith("WINPOS=") else l for l in lines]
    with open(path, "w", encoding="latin-1") as f:
        f.write("\n".join(lines) + "\n")

    again = start_copy("ann", folder=folder)
    frame = again.app.wait_window(dialog=WINDOW, kind="frame")
    assert frame.position() == (130, 110, 320, 260)
    frame.close()
    again.app.wait_no_window(dialog=WINDOW)
    again.app.quit()
    again.app.wait_exit()
    assert list(winpos_words(again.profile_bytes()))[PHRASE_X_WORD:PHRASE_X_WORD + 4] == [130, 110, 320, 260]
