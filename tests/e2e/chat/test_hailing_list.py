# SPDX-License-Identifier: MIT
"""The hailing address list: records added, edited and deleted through the
list's popup menu and its two dialogs, with "ql.dat" checked byte by byte."""

import os

import pytest

from conftest import LISTEN_BUTTON, wait_until
from hailing import (ADD_RECORD_DIALOG, BUSY_NOW, BUSY_NOW_2, EDIT_RECORD_DIALOG, HAILING_LIST, LISTEN_FOR,
                     NAME_LIST, NOTE_FIELD, POP_ADD, POP_DELETE, POP_EDIT, REC_ADDRESS, REC_CANCEL, REC_NAME,
                     REC_REMARK, REC_SAVE, add_record, fill_record, item_index, list_bytes, open_list, read_list,
                     write_list)

FULL_TEXT = "The hailing address list is full (100 records). Delete a record before adding a new one."


def test_records_are_added_edited_and_deleted_and_the_file_follows_byte_by_byte(start_copy):
    ann = start_copy("ann")
    frame = open_list(ann)
    assert frame.list_items(NAME_LIST)["items"] == []
    assert not os.path.exists(os.path.join(ann.folder, "ql.dat"))

    add_record(ann, frame, "Zed", "zed@example.org", "met at the fair")
    add_record(ann, frame, "amy", "amy@example.net")
    items = frame.list_items(NAME_LIST)
    # Sorted by name whatever the case; each item's handle is its record index.
    assert items["items"] == ["amy", "Zed"]
    assert items["handles"] == [1, 0]
    assert items["selected"] == [0]  # the new item
    assert read_list(ann.folder) == list_bytes({0: (0, "Zed", "zed@example.org", "met at the fair"),
                                                1: (1, "amy", "amy@example.net", "")})

    # Editing through the popup menu: the dialog shows the record, Save stores it.
    frame.select(NAME_LIST, item_index(frame, "Zed"))
    frame.menu(POP_EDIT)
    dialog = ann.app.wait_window(dialog=EDIT_RECORD_DIALOG)
    assert dialog.title == "Edit a record"
    assert [dialog.text(c) for c in (REC_NAME, REC_ADDRESS, REC_REMARK)] == [
        "Zed", "zed@example.org", "met at the fair"]
    fill_record(dialog, "Bea", "bea@example.org", "moved")
    dialog.click(REC_SAVE)
    ann.app.wait_no_window(dialog=EDIT_RECORD_DIALOG)
    wait_until(lambda: frame.list_items(NAME_LIST)["items"] == ["amy", "Bea"], 5, "the list refreshed")
    assert read_list(ann.folder) == list_bytes({0: (0, "Bea", "bea@example.org", "moved"),
                                                1: (1, "amy", "amy@example.net", "")})

    # Deleting only marks the record empty; the next add takes the lowest free index.
    frame.select(NAME_LIST, item_index(frame, "Bea"))
    frame.menu(POP_DELETE)
    wait_until(lambda: frame.list_items(NAME_LIST)["items"] == ["amy"], 5, "Bea gone")
    assert read_list(ann.folder) == list_bytes({0: (-1, "Bea", "bea@example.org", "moved"),
                                                1: (1, "amy", "amy@example.net", "")})
    add_record(ann, frame, "Cyd", "cyd@example.com", "x" * 600)
    assert frame.list_items(NAME_LIST)["items"] == ["amy", "Cyd"]
    # The remark keeps its first 499 characters.
    assert read_list(ann.folder) == list_bytes({0: (0, "Cyd", "cyd@example.com", "x" * 499),
                                                1: (1, "amy", "amy@example.net", "")})


def test_saving_without_a_name_or_an_address_keeps_the_dialog_open_and_stores_nothing(start_copy):
    ann = start_copy("ann")
    frame = open_list(ann)
    for name, address in (("Dee", ""), ("", "dee@example.org")):
        frame.menu(POP_ADD)
        dialog = ann.app.wait_window(dialog=ADD_RECORD_DIALOG)
        fill_record(dialog, name, address)
        dialog.click(REC_SAVE)
        assert dialog.exists()
        dialog.click(REC_CANCEL)
        ann.app.wait_no_window(dialog=ADD_RECORD_DIALOG)
    assert frame.list_items(NAME_LIST)["items"] == []
    assert not os.path.exists(os.path.join(ann.folder, "ql.dat"))


EDITS = [
    # (case, records in "ql.dat", the record edited, its index, what "ql.dat" holds after renaming it "Dan")
    ("plain", {3: (3, "Eve", "eve@example.org", ""), 7: (7, "Fay", "fay@example.org", "old")}, "Fay", 7,
     {3: (3, "Eve", "eve@example.org", ""), 7: (7, "Dan", "fay@example.org", "old")}),
    # A damaged file: record 2 says it is record 5, which holds Eve. Only
    # record 2 is written (and names itself again); Eve stays as she was.
    ("slot names another record",
     {2: (5, "Mallory", "m@example.org", "damaged"), 5: (5, "Eve", "eve@example.org", "keep")}, "Mallory", 2,
     {2: (2, "Dan", "m@example.org", "damaged"), 5: (5, "Eve", "eve@example.org", "keep")}),
]


@pytest.mark.parametrize("case,records,name,index,after", EDITS, ids=[e[0] for e in EDITS])
def test_a_double_click_in_edit_mode_edits_and_refreshes_the_list(start_copy, tmp_path, case, records, name, index,
                                                                  after):
    folder = str(tmp_path / "ann")
    os.makedirs(folder)
    write_list(folder, records)
    ann = start_copy("ann", folder=folder)
    frame = open_list(ann)
    listed = sorted(records, key=lambda i: records[i][1])
    assert frame.list_items(NAME_LIST) == {"items": [records[i][1] for i in listed], "handles": listed,
                                           "selected": [0]}
    frame.double_click(NAME_LIST, item_index(frame, name))
    dialog = ann.app.wait_window(dialog=EDIT_RECORD_DIALOG)
    assert (dialog.text(REC_ADDRESS), dialog.text(REC_REMARK)) == records[index][2:]
    dialog.set_text(REC_NAME, "Dan")
    dialog.click(REC_SAVE)
    ann.app.wait_no_window(dialog=EDIT_RECORD_DIALOG)
    assert frame.list_items(NAME_LIST)["items"] == sorted(after[i][1] for i in after)
    assert frame.exists()  # edit mode keeps the list open
    assert read_list(folder) == list_bytes(after)


def test_adding_to_a_full_list_shows_a_box_and_writes_nothing(start_copy, tmp_path):
    folder = str(tmp_path / "ann")
    os.makedirs(folder)
    write_list(folder, {i: (i, "Name %03d" % i, "n%d@example.org" % i, "") for i in range(100)})
    before = read_list(folder)
    ann = start_copy("ann", folder=folder)
    frame = open_list(ann)
    assert len(frame.list_items(NAME_LIST)["items"]) == 100
    frame.menu(POP_ADD)
    box = ann.app.wait_box()
    assert (box.title, box.text) == ("Attention!", FULL_TEXT)
    box.answer("ok")
    assert ann.app.find_window(dialog=ADD_RECORD_DIALOG) is None
    assert read_list(folder) == before


def test_the_busy_buttons_replace_the_note_and_enter_adds_no_line_break(start_copy):
    ann = start_copy("ann")
    frame = open_list(ann)
    frame.type(NOTE_FIELD, "call me\nlater")
    assert frame.text(NOTE_FIELD) == "call melater"
    for button, note in ((BUSY_NOW, "I am busy right now but Hail me again in about  minutes."),
                         (BUSY_NOW_2, "I am busy right now but I will Hail you in about  minutes."),
                         (LISTEN_FOR, "I will listen for you to connect to this hail for about  minutes.")):
        frame.click(button)
        frame.wait_text(NOTE_FIELD, note)
    frame.type(NOTE_FIELD, "x" * 400)
    assert len(frame.text(NOTE_FIELD)) == 350
    frame.close()
    ann.app.wait_no_window(dialog=HAILING_LIST)


def test_opening_the_list_stops_listening(start_copy):
    ann = start_copy("ann")
    ann.configure(ports=(7301, 7302, 7303))
    ann.listen()
    frame = open_list(ann)
    ann.main.wait_text(LISTEN_BUTTON, "Listen OFF")
    frame.close()
    ann.app.wait_no_window(dialog=HAILING_LIST)
