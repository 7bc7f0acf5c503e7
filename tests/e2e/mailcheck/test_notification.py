# SPDX-License-Identifier: MIT
"""Every notification method after a real check: tones, the flashing status,
the popup with autoclose and with suspension, a sound file, and the mail
program started on notification."""

import os
import struct
import wave

from conftest import (BEEP, CYAN, FLASH, MAIL_TUNE, NONE, POPUP, WAVE, WHITE, account, fill_mailbox, ids,
                      read_block, recorded, recording_program, wait_until)


def test_none_is_silent(start_checker, servers):
    fill_mailbox(servers["plain"], "ann", 3)
    checker = start_checker(NotifyMethod=NONE, **account(servers["plain"], "ann"))
    checker.check_now()
    checker.wait_check_done("CL : 3 message(s)")
    assert checker.app.tones() == []


def test_flash_alternates_white_and_cyan_six_times(start_checker, servers):
    fill_mailbox(servers["plain"], "ann", 3)
    checker = start_checker(NotifyMethod=FLASH, **account(servers["plain"], "ann"))
    checker.check_now()
    checker.wait_check_done("CL : 3 message(s)")
    colors = checker.colors()
    start = colors.index(WHITE)
    assert colors[start:start + 12] == [WHITE, CYAN] * 6
    assert checker.app.tones() == []


def test_popup_shows_the_status_and_closes_itself(start_checker, servers):
    fill_mailbox(servers["plain"], "bob", 3)
    checker = start_checker(NotifyMethod=POPUP, PopupAutoclose=1, PopupAutocloseSeconds=2, PopupBeep=1,
                            **account(servers["plain"], "bob"))
    checker.check_now()
    popup = checker.app.wait_window(dialog=ids.NotificationPopupId, timeout=20)
    assert popup.title == "Courlet notification dialog"
    assert popup.text(ids.PopupStatus) == "CL : 3 message(s)"
    assert popup.text(ids.PopupHeading) == "Courlet - New Mail Notification!"
    assert popup.text(ids.PopupSuspendMinutes) == "10"
    checker.app.wait_no_window(dialog=ids.NotificationPopupId, timeout=10)
    assert checker.app.tones() == MAIL_TUNE  # the popup's own beep


def test_suspending_popups_keeps_them_away_from_the_next_cycles(start_checker, servers):
    fill_mailbox(servers["plain"], "cyd", 3)
    checker = start_checker(StartupMode=2, AutocheckSeconds=15, NotifyMethod=POPUP, SuspendMinutes=30,
                            **account(servers["plain"], "cyd"))
    popup = checker.app.wait_window(dialog=ids.NotificationPopupId, timeout=20)
    popup.click(ids.PopupOkSuspend)
    checker.app.wait_no_window(dialog=ids.NotificationPopupId)
    block = read_block(checker.folder)[0]
    assert (block["PopupSuspended"], block["SuspendMinutes"]) == (1, 30)
    # The popup is modal on the loop: a third cycle starting proves the
    # second one showed none.
    for _ in range(2):
        checker.wait_status("Checking for mail", timeout=30)
        checker.wait_status("CL : 3 message(s)", timeout=30)
    assert checker.app.find_window(dialog=ids.NotificationPopupId) is None
    # Stopping the loop ends the suspension.
    checker.menu(ids.CmdStopAutocheck)
    wait_until(lambda: read_block(checker.folder)[0]["PopupSuspended"] == 0, 5, "the suspension ended")


def write_wave(path):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(8000)
        w.writeframes(b"".join(struct.pack("<h", (i % 40) * 500) for i in range(800)))


def test_a_sound_file_without_a_sound_device_is_silent_and_harmless(start_checker, servers, tmp_path):
    fill_mailbox(servers["plain"], "dee", 3)
    sound = str(tmp_path / "new mail.wav")
    write_wave(sound)
    checker = start_checker(NotifyMethod=WAVE, WaveFile=sound, **account(servers["plain"], "dee"))
    for _ in range(2):
        checker.check_now()
        checker.wait_check_done("CL : 3 message(s)")
    assert checker.app.tones() == []
    assert checker.app.running()


def test_the_mail_program_starts_on_notification_with_its_arguments(start_checker, servers, tmp_path):
    fill_mailbox(servers["plain"], "eve", 3)
    record = str(tmp_path / "mail-program.txt")
    program = recording_program(str(tmp_path / "bin"), "mailer", record)
    checker = start_checker(NotifyMethod=BEEP, StartProgramOnNotify=1, MailProgram=program,
                            MailProgramArgs='-x "two words" $HOME;true', **account(servers["plain"], "eve"))
    checker.check_now()
    checker.wait_check_done("CL : 3 message(s)")
    folder, args = recorded(record)
    assert folder == str(tmp_path / "bin")
    assert args == ["-x", "two words", "$HOME;true"]  # words, never a shell


def test_every_check_never_starts_the_mail_program(start_checker, servers, tmp_path):
    fill_mailbox(servers["plain"], "fay", 3)
    record = str(tmp_path / "mail-program.txt")
    program = recording_program(str(tmp_path / "bin"), "mailer", record)
    checker = start_checker(NotifyWhen=0, NotifyMethod=BEEP, StartProgramOnNotify=1, MailProgram=program,
                            **account(servers["plain"], "fay"))
    checker.check_now()
    checker.wait_check_done("CL : 3 message(s)")
    assert checker.app.tones() == MAIL_TUNE
    assert not os.path.exists(record)


def test_menu_start_of_a_missing_mail_program_explains(start_checker, tmp_path):
    checker = start_checker(MailProgram=str(tmp_path / "no-such-program"))
    checker.menu(ids.CmdStartMailProgram)
    box = checker.app.wait_box()
    assert (box.title, box.text) == ("Attention!", "Invalid program or program path/name entered incorrectly!")
    box.answer("ok")
    wait_until(lambda: checker.app.find_window(kind="message_box") is None, 5, "the box gone")
