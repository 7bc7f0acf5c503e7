# SPDX-License-Identifier: MIT
"""The main window of the chat program: first start, menus, accelerators,
start-up options, closing and what it stores."""

import struct

from conftest import (CMD_DISCONNECT, LISTEN_BUTTON, LOCAL_ENTRY, MONITOR_BUTTON, REMOTE_AREA, STATUS_LINE,
                      ids, wait_until)
from ini_values import unescape_ini

INCOMING_FILE_BUTTON = 1008
FILE_MENU_ITEMS = {"send file": 275, "abort": 282, "remote info": 268, "disconnect": 271, "listen": 260,
                   "manual connect": 263, "wake up": 279}


def winpos_words(profile):
    """The 60 words of the stored "WINPOS" block, from the INI text."""
    text = profile.decode("latin-1")
    line = next(l for l in text.splitlines() if l.startswith("WINPOS="))
    value = line[len("WINPOS="):]
    assert value.startswith("@ByteArray(") and value.endswith(")")
    raw = unescape_ini(value[len("@ByteArray("):-1])
    assert len(raw) == 240
    return struct.unpack("<60i", raw)


def test_first_start_shows_the_defaults(start_copy):
    ann = start_copy("ann")
    assert ann.main.title == "Vantrel"
    assert ann.main.position() == (50, 50, 550, 350)
    assert ann.main.colors(REMOTE_AREA)[1] == 0x00FFFF
    assert ann.main.colors(LOCAL_ENTRY)[1] == 0xFFFFFF
    assert ann.main.text(LISTEN_BUTTON) == "Listen OFF"
    assert ann.main.text(MONITOR_BUTTON) == "Monitor OFF"
    assert not ann.main.enabled(INCOMING_FILE_BUTTON)
    assert ann.main.text(STATUS_LINE) == "INET    Ports   R:6667  T:6667  F:21    Hail Monitor OFF"


def test_the_file_menu_follows_the_connection_state(start_copy):
    ann = start_copy("ann")
    ann.configure(ports=(7201, 7202, 7203))
    ann.main.menu(273)  # a menu choice opens its submenu first: "Current IP address"
    ann.app.wait_window(dialog=ids.CurrentAddressDialogId).click(ids.CurrentAddressOk)
    ann.app.wait_no_window(dialog=ids.CurrentAddressDialogId)
    items = {name: ann.main.menu_item(i)["enabled"] for name, i in FILE_MENU_ITEMS.items()}
    assert items == {"send file": False, "abort": False, "remote info": False, "disconnect": False,
                     "listen": True, "manual connect": True, "wake up": False}
    ann.listen()
    ann.main.menu(273)  # "Current IP address" opens the File menu on its way
    box = ann.app.wait_window(dialog=ids.CurrentAddressDialogId)
    box.click(ids.CurrentAddressOk)
    assert ann.main.menu_item(271)["enabled"] and not ann.main.menu_item(260)["enabled"]


def test_accelerators_do_nothing_where_the_state_does_not_allow(start_copy):
    ann = start_copy("ann")
    ann.configure(ports=(7211, 7212, 7213))
    ann.main.type(LOCAL_ENTRY, "q", mods=("ctrl",))  # Ctrl+Q while idle
    assert ann.main.text(LISTEN_BUTTON) == "Listen OFF"
    ann.main.type(LOCAL_ENTRY, "t", mods=("ctrl",))  # Ctrl+T: listen
    ann.main.wait_text(STATUS_LINE, lambda t: t.startswith("Listening for connection"))
    ann.main.type(LOCAL_ENTRY, "t", mods=("ctrl",))  # again while listening: nothing
    assert ann.main.text(LISTEN_BUTTON) == "Listen ON"
    ann.main.type(LOCAL_ENTRY, "q", mods=("ctrl",))
    ann.main.wait_text(LISTEN_BUTTON, "Listen OFF")
    assert ann.main.text(LOCAL_ENTRY) == ""


def test_ctrl_click_on_listen_flips_the_address_mode_and_stores_it(start_copy):
    ann = start_copy("ann")
    ann.configure(ports=(7221, 7222, 7223))
    ann.main.click(LISTEN_BUTTON, mods=("ctrl",))
    ann.main.wait_text(STATUS_LINE, lambda t: t.startswith("Listening for connection"))
    ann.main.command(CMD_DISCONNECT)
    ann.main.wait_text(STATUS_LINE, lambda t: t.startswith("NETW"))
    assert winpos_words(ann.profile_bytes())[9] == 1  # UseMachineIp


def test_word_wrap_commands_toggle_the_areas_and_their_check_marks(start_copy):
    ann = start_copy("ann")
    assert ann.main.menu_item(274)["checked"]
    ann.main.type(LOCAL_ENTRY, "r", mods=("ctrl",))  # Ctrl+R: word wrap of the remote area
    wait_until(lambda: not ann.main.menu_item(274)["checked"], 5, "the check mark off")
    ann.main.menu(274)
    wait_until(lambda: ann.main.menu_item(274)["checked"], 5, "the check mark on")


def test_closing_asks_first_and_stores_position_and_colours(start_copy):
    ann = start_copy("ann")
    ann.main.close()
    box = ann.app.wait_box()
    assert (box.title, box.text) == ("Are you sure?",
                                     "Press OK to finish closing the program or Cancel to abort the operation.")
    box.answer("cancel")
    assert ann.app.running()
    ann.main.close()
    ann.app.wait_box().answer("ok")
    assert ann.app.wait_exit() == 0
    words = winpos_words(ann.profile_bytes())
    assert words[0:4] == (50, 50, 550, 350)
    assert words[7] == 2  # HailListenLevel: 2 whenever the main window started
    # The areas showed the desktop's defaults (cyan and white on a light
    # desktop): nothing chosen, so nothing stored, and the next start follows
    # the desktop again.
    assert (words[25], words[27]) == (-1, -1)  # LocalBackColor, RemoteBackColor


def test_start_up_options_listen_and_manual_connect(start_copy):
    ann = start_copy("ann", args=["-L"])
    ann.main.wait_text(STATUS_LINE, lambda t: t.startswith("Listening for connection"))
    bob = start_copy("bob", args=["-MC"])
    dialog = bob.app.wait_window(dialog=ids.ManualConnectDialogId)
    dialog.set_text(ids.ManualConnectAddress, "127.0.0.1")
    dialog.click(ids.ManualConnectButton)
    bob.wait_connected()
    ann.wait_connected()


def test_an_xx_option_ends_at_once_when_a_copy_runs(start_copy, tmp_path):
    ann = start_copy("ann")
    ann.main.wait_text(None, "Vantrel")
    import os
    import subprocess
    from conftest import vantrel_binary
    folder = tmp_path / "second"
    folder.mkdir()
    env = dict(os.environ, XDG_CONFIG_HOME=str(folder / "config"), XDG_RUNTIME_DIR=str(tmp_path / "runtime"),
               QT_QPA_PLATFORM="offscreen")
    done = subprocess.run([vantrel_binary(), "-LXX"], cwd=folder, env=env, timeout=20)
    assert done.returncode == 0
    assert not (folder / "VANTREL.INI").exists()


def test_help_opens_the_help_window_and_about_shows_the_version(start_copy):
    ann = start_copy("ann")
    ann.main.command(286)
    ann.app.wait_window(title="Vantrel Help")
    ann.main.command(272)
    about = ann.app.wait_window(dialog=ids.AboutDialogId)
    assert about.title == "About Vantrel"
    assert about.text(ids.AboutVersion) == "Vantrel ver. 0.994"
    about.click(ids.AboutOk)
    ann.app.wait_no_window(dialog=ids.AboutDialogId)


def test_lnn_listens_at_once_with_the_network_address_mode(start_copy):
    ann = start_copy("ann", args=["-LNN"])
    ann.main.wait_text(STATUS_LINE, lambda t: t.startswith("Listening for connection"))
    ann.main.command(CMD_DISCONNECT)
    ann.main.wait_text(STATUS_LINE, lambda t: t.startswith("NETW"))
