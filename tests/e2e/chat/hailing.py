# SPDX-License-Identifier: MIT
"""The hailing address list as the tests see it: ids, the "ql.dat" format
written out byte by byte, and opening the list as a user would."""

import os
import struct

from conftest import ids

HAILING_LIST, ADD_RECORD_DIALOG, EDIT_RECORD_DIALOG = (ids.HailingListDialogId, ids.AddRecordDialogId,
                                                       ids.EditRecordDialogId)
NAME_LIST, NOTE_FIELD = ids.HailingNames, ids.HailingNote
BUSY_NOW, BUSY_NOW_2, LISTEN_FOR = ids.BusyNowButton, ids.BusyNow2Button, ids.ListenForButton
POP_ADD, POP_EDIT, POP_DELETE = ids.PopAddRecord, ids.PopEditRecord, ids.PopDeleteRecord
REC_NAME, REC_ADDRESS, REC_REMARK = ids.RecordName, ids.RecordAddress, ids.RecordRemark
REC_SAVE, REC_CANCEL = ids.RecordSave, ids.RecordCancel
HAIL_BUTTON, CMD_HAILING_LIST = ids.HailButton, ids.CmdHailingList

SEND_MODE_TITLE = "Double left click to send.  Right click for menu."
EDIT_MODE_TITLE = "Double left click to edit.  Right click for menu."

RECORD_SIZE, RECORD_COUNT = 1022, 100


def field(text, size):
    data = text.encode("latin-1")[:size - 1]
    return data + b"\0" * (size - len(data))


def record_bytes(slot, name="", address="", remark=""):
    """One 1022-byte record: slot (signed 16-bit LE), name 260, address 260, remark 500."""
    return struct.pack("<h", slot) + field(name, 260) + field(address, 260) + field(remark, 500)


def list_bytes(records):
    """The whole file: records maps index -> (slot, name, address, remark); the rest empty."""
    out = b""
    for i in range(RECORD_COUNT):
        out += record_bytes(*records[i]) if i in records else record_bytes(-1)
    return out


def write_list(folder, records):
    with open(os.path.join(folder, "ql.dat"), "wb") as f:
        f.write(list_bytes(records))


def read_list(folder):
    with open(os.path.join(folder, "ql.dat"), "rb") as f:
        return f.read()


def open_list(copy, send_mode=False):
    """Opens the list (Hail button or menu item) and returns its frame."""
    if send_mode:
        copy.main.click(HAIL_BUTTON)
    else:
        copy.main.menu(CMD_HAILING_LIST)  # Misc. > "H~ailing list"
    frame = copy.app.wait_window(dialog=HAILING_LIST, kind="frame")
    frame.wait_text(None, SEND_MODE_TITLE if send_mode else EDIT_MODE_TITLE)
    return frame


def fill_record(dialog, name, address, remark=""):
    dialog.set_text(REC_NAME, name)
    dialog.set_text(REC_ADDRESS, address)
    dialog.set_text(REC_REMARK, remark)


def add_record(copy, frame, name, address, remark=""):
    frame.menu(POP_ADD)
    dialog = copy.app.wait_window(dialog=ADD_RECORD_DIALOG)
    assert dialog.title == "Add a new record"
    fill_record(dialog, name, address, remark)
    dialog.click(REC_SAVE)
    copy.app.wait_no_window(dialog=ADD_RECORD_DIALOG)


def item_index(frame, name):
    return frame.list_items(NAME_LIST)["items"].index(name)
