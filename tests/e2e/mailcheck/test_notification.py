# SPDX-License-Identifier: MIT
"""The notification popup after a real check against Dovecot: its texts, its
own beep, its autoclose, and a suspension that the next menu command ends.
Every notification method (none, beep, flash, popup, a sound file with and
without the multimedia library), when the user is notified, and the mail
program started with its arguments or explained when missing, are unit tests
(tests/mailcheck/check/notify_user_test.cpp, check_run_test.cpp)."""

from conftest import MAIL_TUNE, POPUP, account, fill_mailbox, ids, read_block, wait_until


def test_the_popup_shows_the_status_and_closes_itself(start_checker, servers):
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


def test_a_suspension_is_saved_and_the_next_menu_command_ends_it(start_checker, servers):
    fill_mailbox(servers["plain"], "cyd", 3)
    checker = start_checker(StartupMode=1, NotifyMethod=POPUP, SuspendMinutes=30, **account(servers["plain"], "cyd"))
    popup = checker.app.wait_window(dialog=ids.NotificationPopupId, timeout=20)
    popup.click(ids.PopupOkSuspend)
    checker.app.wait_no_window(dialog=ids.NotificationPopupId)
    block = read_block(checker.folder)[0]
    assert (block["PopupSuspended"], block["SuspendMinutes"]) == (1, 30)
    checker.menu(ids.CmdStopAutocheck)
    wait_until(lambda: read_block(checker.folder)[0]["PopupSuspended"] == 0, 5, "the suspension ended")
