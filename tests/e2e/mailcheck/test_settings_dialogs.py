# SPDX-License-Identifier: MIT
"""The Settings dialog and the chat integration dialog end to end: what they
show, their ranges, radio sets and enabling rules, Cancel keeping the one
in-memory change, and what Save stores (passwords only sealed)."""

import pytest

from conftest import ids, read_block, wait_until

METHODS = [ids.SetMethodNone, ids.SetMethodBeep, ids.SetMethodFlash, ids.SetMethodPopup, ids.SetMethodWave]
METHOD_CONTROLS = [ids.SetWaveFile, ids.SetAutoclose, ids.SetPopupBeep, ids.SetAutocloseSeconds,
                   ids.SetAutocloseLabel]


def open_settings(checker):
    checker.menu(ids.CmdSettings)
    return checker.app.wait_window(dialog=ids.SettingsDialogId)


def close_with(checker, dialog, button):
    dialog.click(button)
    checker.app.wait_no_window(dialog=dialog.dialog)


def saved_block(checker):
    """Makes the window save the record as it is in memory, and reads it back."""
    before = read_block(checker.folder)[0]["MinimizeAtStartup"]
    checker.menu(ids.CmdMinimizeAtStartup)
    wait_until(lambda: read_block(checker.folder)[0]["MinimizeAtStartup"] != before, 5, "the save")
    return read_block(checker.folder)[0]


def test_the_dialog_shows_the_profile_and_clamps_the_interval(start_checker):
    checker = start_checker(AutocheckSeconds=5, StartupMode=2, NotifyWhen=0, NotifyMethod=3, PopupAutoclose=1,
                            PopupAutocloseSeconds=9, MaxLinesToDownload=20, MailServer="mail.example.org",
                            UserName="ann", Password="secret pw", MailProgram="/usr/bin/true")
    dialog = open_settings(checker)
    assert dialog.title == "Settings for Courlet"
    assert dialog.text(ids.SetServer) == "mail.example.org"
    assert dialog.text(ids.SetPassword) == "secret pw"
    assert dialog.text(ids.SetMailProgram) == "/usr/bin/true"
    assert dialog.text(ids.SetAutocheckSeconds) == "15"
    assert dialog.text(ids.SetAutocloseSeconds) == "9"
    assert dialog.text(ids.SetMaxLines) == "20"
    assert [dialog.checked(c) for c in (ids.SetDontCheck, ids.SetCheckOnce, ids.SetAutocheck)] == [0, 0, 1]
    assert [dialog.checked(c) for c in (ids.SetEveryCheck, ids.SetOnlyWhenMail)] == [1, 0]
    assert [dialog.checked(c) for c in METHODS] == [0, 0, 0, 1, 0]
    assert [dialog.enabled(c) for c in METHOD_CONTROLS] == [False, True, True, True, True]
    close_with(checker, dialog, ids.SetCancel)
    # Cancelled, the clamped interval stays in memory until the next load.
    assert saved_block(checker)["AutocheckSeconds"] == 15


@pytest.mark.parametrize("method, enabled", [
    (ids.SetMethodNone, [False, False, False, False, False]),
    (ids.SetMethodBeep, [False, False, False, False, False]),
    (ids.SetMethodFlash, [False, False, False, False, False]),
    (ids.SetMethodPopup, [False, True, True, False, False]),  # autoclose off: its seconds stay off
    (ids.SetMethodWave, [True, False, False, False, False]),
])
def test_each_method_enables_its_own_controls_and_the_sets_stay_exclusive(start_checker, method, enabled):
    checker = start_checker(NotifyMethod=1)
    dialog = open_settings(checker)
    dialog.click(method)
    wait_until(lambda: [dialog.enabled(c) for c in METHOD_CONTROLS] == enabled, 5, "the enabling")
    assert [dialog.checked(c) for c in METHODS] == [int(c == method) for c in METHODS]
    dialog.click(ids.SetCheckOnce)
    wait_until(lambda: dialog.checked(ids.SetCheckOnce) == 1, 5, "the click")
    assert [dialog.checked(c) for c in (ids.SetDontCheck, ids.SetCheckOnce, ids.SetAutocheck)] == [0, 1, 0]
    close_with(checker, dialog, ids.SetCancel)


def test_autoclose_changes_at_once_and_cancel_keeps_it(start_checker):
    checker = start_checker(NotifyMethod=3, PopupAutoclose=0)
    dialog = open_settings(checker)
    assert not dialog.enabled(ids.SetAutocloseSeconds)
    dialog.click(ids.SetAutoclose)
    wait_until(lambda: dialog.enabled(ids.SetAutocloseSeconds), 5, "the seconds enabled")
    dialog.click(ids.SetMethodBeep)  # not saved: Cancel forgets it
    close_with(checker, dialog, ids.SetCancel)
    block = saved_block(checker)
    assert (block["PopupAutoclose"], block["NotifyMethod"]) == (1, 3)


def test_save_stores_every_field_and_the_password_only_sealed(start_checker):
    checker = start_checker(PopupSuspended=1, NotifyMethod=1)
    dialog = open_settings(checker)
    for control, text in ((ids.SetServer, "pop.example.org:995"), (ids.SetUser, "ann"),
                          (ids.SetPassword, "Pass word 1"), (ids.SetWaveFile, "/tmp/new.wav"),
                          (ids.SetMailProgram, "/usr/bin/mailer"), (ids.SetMailProgramArgs, "-a b")):
        dialog.set_text(control, text)
    for control in (ids.SetAutocheck, ids.SetEveryCheck, ids.SetMethodWave, ids.SetFloatToTop, ids.SetMinimize,
                    ids.SetStartProgram):
        dialog.click(control)
    wait_until(lambda: dialog.checked(ids.SetStartProgram) == 1, 5, "the clicks")
    close_with(checker, dialog, ids.SetSave)
    block, text = read_block(checker.folder)
    assert (block["StartupMode"], block["NotifyWhen"], block["NotifyMethod"]) == (2, 0, 4)
    assert (block["FloatToTop"], block["MinimizeAtStartup"], block["StartProgramOnNotify"]) == (1, 1, 1)
    assert block["PopupSuspended"] == 0
    assert "pop.example.org:995" in text and "/usr/bin/mailer" in text
    assert "Pass word 1" not in text and "MPW.sealed=" in text
    # The stored password opens again: the dialog shows it.
    dialog = open_settings(checker)
    assert dialog.text(ids.SetPassword) == "Pass word 1"
    close_with(checker, dialog, ids.SetCancel)


def test_chat_integration_enabling_and_save(start_checker):
    checker = start_checker(HailDetection=1, HailAction=0, ChatFolder="/opt/chat")
    checker.menu(ids.CmdChatSettings)
    dialog = checker.app.wait_window(dialog=ids.ChatIntegrationDialogId)
    assert dialog.title == "Settings to integrate with Vantrel"
    assert dialog.text(ids.ChatFolderField) == "/opt/chat"
    assert (dialog.checked(ids.ChatBeepOnHail), dialog.checked(ids.ChatStartOnHail)) == (1, 0)
    assert dialog.enabled(ids.ChatFolderField)  # enabled at the start ...
    dialog.click(ids.ChatBeepOnHail)
    wait_until(lambda: not dialog.enabled(ids.ChatFolderField), 5, "... off once beeps is clicked")
    dialog.click(ids.ChatDetect)  # detection off: everything off
    wait_until(lambda: not dialog.enabled(ids.ChatBeepOnHail), 5, "the radios off")
    assert not dialog.enabled(ids.ChatStartOnHail)
    dialog.click(ids.ChatDetect)  # on again: the radios come back, the folder stays off
    wait_until(lambda: dialog.enabled(ids.ChatBeepOnHail), 5, "the radios on")
    assert not dialog.enabled(ids.ChatFolderField)
    dialog.click(ids.ChatStartOnHail)
    wait_until(lambda: dialog.enabled(ids.ChatFolderField), 5, "the folder on")
    dialog.set_text(ids.ChatFolderField, "/home/ann/vantrel")
    close_with(checker, dialog, ids.ChatSave)
    block, text = read_block(checker.folder)
    assert (block["HailDetection"], block["HailAction"]) == (1, 1)
    assert "/home/ann/vantrel" in text


def test_chat_integration_cancel_changes_nothing(start_checker):
    checker = start_checker(HailDetection=0, HailAction=0)
    checker.menu(ids.CmdChatSettings)
    dialog = checker.app.wait_window(dialog=ids.ChatIntegrationDialogId)
    assert not any(dialog.enabled(c) for c in (ids.ChatBeepOnHail, ids.ChatStartOnHail, ids.ChatFolderField))
    dialog.click(ids.ChatDetect)
    close_with(checker, dialog, ids.ChatCancel)
    assert saved_block(checker)["HailDetection"] == 0
