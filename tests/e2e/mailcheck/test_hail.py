# SPDX-License-Identifier: MIT
"""Hail detection: a hail among the messages beeps the hail tune, or starts
the chat program with "-M" (a stand-in here that records its arguments),
but never a second copy while the chat program runs."""

import os

import pytest

from conftest import (BEEP, HAIL_TUNE, MAIL_TUNE, account, fill_mailbox, recorded, recording_program,
                      wait_until)

from automation import App  # noqa: E402


@pytest.mark.parametrize("marker", ["&&$~VANTRELMSG~$&&", "&&$~QUILLETMSG~$&&"])
def test_a_hail_beeps_the_hail_tune_and_not_the_mail_tune(start_checker, servers, marker):
    fill_mailbox(servers["plain"], "ann", 3, hail_at=2, marker=marker)
    checker = start_checker(NotifyMethod=BEEP, HailDetection=1, HailAction=0, **account(servers["plain"], "ann"))
    checker.check_now()
    checker.wait_check_done("CL : 3 message(s)")
    assert checker.app.tones() == HAIL_TUNE


def test_without_detection_a_hail_is_ordinary_mail(start_checker, servers):
    fill_mailbox(servers["plain"], "bob", 3, hail_at=1)
    checker = start_checker(NotifyMethod=BEEP, HailDetection=0, **account(servers["plain"], "bob"))
    checker.check_now()
    checker.wait_check_done("CL : 3 message(s)")
    assert checker.app.tones() == MAIL_TUNE


def test_a_hail_starts_the_chat_program_with_its_monitor_on(start_checker, servers, tmp_path):
    fill_mailbox(servers["plain"], "cyd", 3, hail_at=3)
    record = str(tmp_path / "chat.txt")
    folder = str(tmp_path / "chat folder")
    recording_program(folder, "vantrel", record)
    checker = start_checker(NotifyMethod=BEEP, HailDetection=1, HailAction=1, ChatFolder=folder + "/",
                            **account(servers["plain"], "cyd"))
    checker.check_now()
    checker.wait_check_done("CL : 3 message(s)")
    assert recorded(record) == (folder, ["-M"])
    assert checker.app.tones() == MAIL_TUNE  # the start replaces the hail tune; the mail tune follows


def test_a_running_chat_program_is_not_started_again(start_checker, servers, tmp_path):
    vantrel = os.environ.get("VANTREL")
    if not vantrel:
        pytest.skip("VANTREL is not set")
    fill_mailbox(servers["plain"], "dee", 3, hail_at=1)
    record = str(tmp_path / "chat.txt")
    folder = str(tmp_path / "chat")
    recording_program(folder, "vantrel", record)
    home = tmp_path / "vantrel-home"
    home.mkdir()
    # The real chat program, in the same session: its window is in the switch list.
    with App.start([vantrel], cwd=str(home), env={"XDG_CONFIG_HOME": str(home / "config"),
                                                  "XDG_RUNTIME_DIR": str(tmp_path / "runtime")}) as chat:
        chat.wait_window(title="Vantrel", kind="frame")
        checker = start_checker(NotifyMethod=0, HailDetection=1, HailAction=1, ChatFolder=folder,
                                **account(servers["plain"], "dee"))
        checker.check_now()
        checker.wait_check_done("CL : 3 message(s)")
        wait_until(lambda: checker.app.tones() == HAIL_TUNE, 5, "the hail tune")
        assert not os.path.exists(record)
