# SPDX-License-Identifier: MIT
"""The checker window against a real Dovecot: start-up states, one check with
0 and 3 messages, TLS, the menu, and what the window stores when it ends."""

import os
import re
import subprocess

import pytest

from conftest import (CYAN, MAIL_TUNE, RED, account, courlet_binary, fill_mailbox, ids, read_block, wait_until)

MENU_HINT = "Right-click for the menu"
WARNING = ("You must enter your domain name, user name, and password in the Courlet settings page before "
           "running it.")


def test_incomplete_settings_leave_the_status_cyan_and_check_nothing(start_checker):
    checker = start_checker(profile=False)
    assert checker.frame.title == "Courlet"
    assert checker.frame.text(ids.CheckerTitle) == "Courlet"
    assert checker.background() == CYAN
    assert not checker.frame.enabled(ids.CheckerStatus)
    assert checker.frame.font(ids.CheckerStatus) == "8.Helv"
    assert checker.status() == MENU_HINT  # a first start says where the commands are
    checker.check_now()
    box = checker.app.wait_box()
    assert (box.title, box.text) == ("Attention!", WARNING)
    box.answer("ok")
    checker.menu(ids.CmdStartAutocheck)
    checker.app.wait_box().answer("ok")
    assert checker.status() == MENU_HINT


def test_a_check_of_an_empty_mailbox_says_no_messages_and_turns_red_again(start_checker, servers):
    fill_mailbox(servers["plain"], "ann", 0)
    checker = start_checker(**account(servers["plain"], "ann"))
    assert checker.frame.text(ids.CheckerTitle) == "127.0.0.1:%d" % servers["plain"].port
    assert checker.background() == RED
    checker.check_now()
    checker.wait_check_done("CL : NO messages")
    assert checker.frame.enabled(ids.CheckerStatus)
    # Red at start, cyan while checking, red three seconds after.
    assert checker.colors()[-3:] == [RED, CYAN, RED]
    assert checker.app.tones() == []  # only when mail is found


def test_three_messages_show_their_count_and_beep(start_checker, servers):
    fill_mailbox(servers["plain"], "bob", 3)
    checker = start_checker(**account(servers["plain"], "bob"))
    checker.check_now()
    checker.wait_check_done("CL : 3 message(s)")
    assert checker.app.tones() == MAIL_TUNE


def test_check_once_at_start_and_every_check_notifies_an_empty_mailbox(start_checker, servers):
    fill_mailbox(servers["plain"], "cyd", 0)
    checker = start_checker(StartupMode=1, NotifyWhen=0, **account(servers["plain"], "cyd"))
    checker.wait_check_done("CL : NO messages")
    assert checker.app.tones() == MAIL_TUNE


def test_tls_with_stls_and_from_the_first_byte_on_995(start_checker, servers):
    server = servers["tls"]
    fill_mailbox(server, "dee", 3)
    env = {"SSL_CERT_FILE": servers["ca"].cert}
    for address in ("localhost:%d" % server.port, "localhost:%d" % server.pop3s_port):
        checker = start_checker(name="dee-%s" % address.split(":")[1], env=env, MailServer=address, UserName="dee",
                                Password=account(server, "dee")["Password"], NotifyMethod=0)
        checker.check_now()
        checker.wait_check_done("CL : 3 message(s)")


def test_a_certificate_from_another_authority_is_refused(start_checker, servers):
    server = servers["tls"]
    checker = start_checker(MailServer="localhost:%d" % server.port, UserName="dee",
                            Password="whatever", NotifyMethod=0)  # no SSL_CERT_FILE: the system store
    checker.check_now()
    text = checker.wait_status(lambda t: t.startswith("TLS error!"))
    assert "whatever" not in text


def test_menu_toggles_minimize_at_startup_and_the_end_stores_the_position(start_checker, servers):
    checker = start_checker(WindowX=120, WindowY=140, WindowWidth=320, WindowHeight=90,
                            **account(servers["plain"], "eve"))
    assert checker.frame.position() == (120, 140, 320, 90)
    checker.menu(ids.CmdMinimizeAtStartup)
    wait_until(lambda: read_block(checker.folder)[0]["MinimizeAtStartup"] == 1, 5, "the flag saved")
    assert checker.frame.menu_item(ids.CmdMinimizeAtStartup)["checked"]
    checker.frame.double_click_window()  # a double click anywhere ends the program
    assert checker.app.wait_exit(10) == 0
    block, text = read_block(checker.folder)
    assert (block["WindowX"], block["WindowY"], block["WindowWidth"], block["WindowHeight"]) == (120, 140, 320, 90)
    # The password is stored sealed only.
    assert account(servers["plain"], "eve")["Password"] not in text
    assert "MPW.sealed=" in text and "\nMPW=" not in text
    assert os.path.exists(os.path.join(checker.folder, "config", "courlet", "password.key"))


def test_about_box(start_checker):
    checker = start_checker(profile=False)
    checker.menu(ids.CmdAbout)
    about = checker.app.wait_window(dialog=ids.AboutDialogId)
    assert about.title == "About Courlet"
    assert about.text(ids.AboutName) == "Courlet"
    assert about.text(ids.AboutVersion) == "Version " + project_version()  # the package's version
    about.click(ids.AboutHelp)
    checker.app.wait_window(title="Courlet Help")  # only opens when the help page is found
    about.click(ids.AboutOk)
    checker.app.wait_no_window(dialog=ids.AboutDialogId)


def test_the_menu_opens_the_help_page(start_checker):
    checker = start_checker(profile=False)
    checker.menu(ids.CmdHelp)
    checker.app.wait_window(title="Courlet Help")


def project_version():
    with open(os.path.join(os.path.dirname(__file__), "..", "..", "..", "CMakeLists.txt")) as f:
        return re.search(r"project\(vantrel VERSION ([0-9.]+)", f.read()).group(1)


@pytest.mark.parametrize("args,printed", [(["--help"], "Usage: courlet [OPTION]\n"),
                                          (["-h"], "Usage: courlet [OPTION]\n"),
                                          (["--version"], "courlet %s\n" % project_version())])
@pytest.mark.parametrize("display", [True, False])
def test_help_and_version_print_and_end_without_a_window_or_a_profile(tmp_path, args, printed, display):
    env = {k: v for k, v in os.environ.items() if k not in ("QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY")}
    if display:
        env["QT_QPA_PLATFORM"] = "offscreen"
    env["XDG_CONFIG_HOME"] = str(tmp_path / "config")
    work = tmp_path / "work"
    work.mkdir()
    done = subprocess.run([courlet_binary()] + args, cwd=str(work), env=env, capture_output=True, text=True,
                          timeout=120)
    assert done.returncode == 0, done.stderr
    assert done.stdout.startswith(printed)
    assert done.stderr == ""
    assert os.listdir(work) == []  # no COURLET.INI
    assert not (tmp_path / "config").exists()  # no password key
