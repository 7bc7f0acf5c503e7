# SPDX-License-Identifier: MIT
"""The settings dialogs of the chat program, driven as a user would."""

import time

from conftest import (CMD_ACCOUNT, CMD_MANUAL_CONNECT, CMD_MISC, CMD_PGP, CMD_PORTS, LISTEN_BUTTON, STATUS_LINE, ids,
                      wait_until)

# The PGP dialog's controls that follow its check box.
PGP_DETAILS = (ids.PgpProgramPath, ids.PgpPassword, ids.PgpUser, ids.PgpShowSessionsBox, ids.PgpProgramLabel,
               ids.PgpPasswordLabel, ids.PgpUserLabel, ids.PgpDosVersion)
PORT_SAVE, PORT_CANCEL, PORT_TRANSMIT, PORT_RECEIVE, PORT_FILE, PORT_RESET = (
    ids.PortSave, ids.PortCancel, ids.PortTransmit, ids.PortReceive, ids.PortFile, ids.PortReset)


def test_manual_connect_while_listening_stops_listening_and_connects(start_copy):
    ann = start_copy("ann")
    bob = start_copy("bob")
    ann.configure(nickname="Ann", ports=(7101, 7102, 7103))
    bob.configure(nickname="Bob", ports=(7102, 7101, 7103))
    ann.listen()
    bob.listen()
    bob.main.command(CMD_MANUAL_CONNECT)
    dialog = bob.app.wait_window(dialog=ids.ManualConnectDialogId)
    # Listening stops as soon as the dialog opens.
    bob.main.wait_text(LISTEN_BUTTON, "Listen OFF")
    dialog.set_text(ids.ManualConnectAddress, "127.0.0.1")
    dialog.click(ids.ManualConnectButton)
    bob.wait_connected()
    ann.wait_connected()


def test_manual_connect_with_an_empty_address_keeps_the_dialog_open(start_copy):
    bob = start_copy("bob")
    bob.main.command(CMD_MANUAL_CONNECT)
    dialog = bob.app.wait_window(dialog=ids.ManualConnectDialogId)
    dialog.set_text(ids.ManualConnectAddress, "")
    dialog.click(ids.ManualConnectButton)
    box = bob.app.wait_box()
    assert (box.title, box.text) == ("Attention!", "You must enter a valid IP address for Vantrel to work properly.")
    box.answer("ok")
    assert dialog.exists()
    dialog.click(ids.ManualConnectCancel)
    bob.app.wait_no_window(dialog=ids.ManualConnectDialogId)


def test_a_name_that_starts_with_a_digit_is_taken_as_an_address(start_copy):
    # "1nvalid" is not a dotted address: connecting by address fails at once,
    # where a name lookup would have been tried.
    bob = start_copy("bob")
    bob.manual_connect("1nvalid.example")
    wait_until(lambda: bob.main.title_history().count("Could NOT connect!") == 3, 15, "three notices")


def test_port_settings_while_listening_restart_listening_with_the_saved_ports(start_copy):
    ann = start_copy("ann")
    ann.configure(ports=(7111, 7112, 7113))
    ann.listen()
    ann.main.command(CMD_PORTS)
    dialog = ann.app.wait_window(dialog=ids.PortSettingsDialogId)
    assert dialog.title == "Set Receiving, transmit, and file transfer ports"
    ann.main.wait_text(LISTEN_BUTTON, "Listen OFF")
    assert [dialog.text(c) for c in (PORT_RECEIVE, PORT_TRANSMIT, PORT_FILE)] == ["7111", "7112", "7113"]
    dialog.set_text(PORT_RECEIVE, "7114")
    dialog.click(PORT_SAVE)
    ann.app.wait_no_window(dialog=ids.PortSettingsDialogId)
    ann.main.wait_text(LISTEN_BUTTON, "Listen ON")
    ann.main.wait_text(STATUS_LINE, lambda t: t.startswith("Listening for connection on Ports : R:7114  T:7112"))

    # Cancelling restarts listening too, with the ports as they are.
    ann.main.command(CMD_PORTS)
    dialog = ann.app.wait_window(dialog=ids.PortSettingsDialogId)
    ann.main.wait_text(LISTEN_BUTTON, "Listen OFF")
    dialog.click(PORT_CANCEL)
    ann.main.wait_text(LISTEN_BUTTON, "Listen ON")


def test_an_empty_port_entry_is_refused_and_nothing_is_stored(start_copy):
    ann = start_copy("ann")
    ann.configure(ports=(7121, 7122, 7123))
    stored = ann.profile_bytes()
    ann.main.command(CMD_PORTS)
    dialog = ann.app.wait_window(dialog=ids.PortSettingsDialogId)
    dialog.set_text(PORT_RECEIVE, "7999")
    dialog.set_text(PORT_TRANSMIT, "")
    dialog.click(PORT_SAVE)
    box = ann.app.wait_box()
    assert (box.title, box.text) == ("Attention!", "You must enter a port number between 0-9999 for every entry.")
    box.answer("ok")
    # The dialog stays open with the user's input as it was.
    assert dialog.text(PORT_RECEIVE) == "7999"
    assert dialog.text(PORT_TRANSMIT) == ""
    dialog.click(PORT_CANCEL)
    ann.app.wait_no_window(dialog=ids.PortSettingsDialogId)
    assert ann.profile_bytes() == stored
    assert "R:7121  T:7122  F:7123" in ann.main.text(STATUS_LINE)


def test_the_reset_button_restores_the_reset_ports(start_copy):
    ann = start_copy("ann")
    ann.configure(ports=(7131, 7132, 7133))
    ann.main.command(CMD_PORTS)
    dialog = ann.app.wait_window(dialog=ids.PortSettingsDialogId)
    assert dialog.text(PORT_RESET) == "Reset ports to R:6667 T:6667 F:21"
    dialog.click(PORT_RESET)
    ann.app.wait_no_window(dialog=ids.PortSettingsDialogId)
    ann.main.wait_text(STATUS_LINE, lambda t: "R:6667  T:6667  F:21" in t)


def test_port_settings_are_refused_while_connected(pair):
    ann, bob = pair
    ann.main.command(CMD_PORTS)
    box = ann.app.wait_box()
    assert (box.title, box.text) == ("Attention!", "Ports can not be changed while connected!")
    box.answer("ok")
    assert ann.app.find_window(dialog=ids.PortSettingsDialogId) is None


def test_elapsed_time_switched_on_during_a_session_starts_at_zero(pair):
    ann, bob = pair
    assert ":" not in ann.main.text(STATUS_LINE).split("Hail Monitor OFF")[-1]
    ann.main.command(CMD_MISC)
    dialog = ann.app.wait_window(dialog=ids.MiscSettingsDialogId)
    assert dialog.title == "Misc. Settings"
    assert not dialog.checked(ids.MiscShowElapsedTime)
    dialog.click(ids.MiscShowElapsedTime)
    dialog.click(ids.MiscSave)
    ann.app.wait_no_window(dialog=ids.MiscSettingsDialogId)
    ann.main.wait_text(STATUS_LINE, lambda t: t.endswith("Hail Monitor OFF    0:00:00"), timeout=5)
    ann.main.wait_text(STATUS_LINE, lambda t: t.endswith("    0:00:02"), timeout=5)


def test_misc_settings_show_and_store_the_check_boxes(start_copy):
    ann = start_copy("ann")
    ann.main.command(CMD_MISC)
    dialog = ann.app.wait_window(dialog=ids.MiscSettingsDialogId)
    # UnhideWhenHailed is -1 in a new record: on, but shown unchecked.
    assert not dialog.checked(ids.MiscUnhideWhenHailed)
    assert dialog.checked(ids.MiscNotifyQuilletHails)  # notify of QUILLET hails: the stored flag is 0
    assert dialog.text(ids.MiscDirectHailPort) == "8893"
    assert not dialog.enabled(ids.MiscDirectHailPort)
    dialog.click(ids.MiscDirectHailEnabled)  # direct hail on: its controls come alive
    assert dialog.checked(ids.MiscDirectHailEnabled) and dialog.enabled(ids.MiscDirectHailPort) and dialog.enabled(ids.MiscDirectHailNetwork)
    dialog.click(ids.MiscDirectHailEnabled)
    assert not dialog.checked(ids.MiscDirectHailEnabled) and not dialog.enabled(ids.MiscDirectHailPort)
    dialog.click(ids.MiscUseMachineIp)  # use the network address
    dialog.click(ids.MiscSave)
    ann.app.wait_no_window(dialog=ids.MiscSettingsDialogId)
    ann.main.wait_text(STATUS_LINE, lambda t: t.startswith("NETW"))


def test_unchecking_pgp_support_greys_its_controls_at_once(start_copy):
    ann = start_copy("ann")
    ann.main.command(CMD_PGP)
    dialog = ann.app.wait_window(dialog=ids.PgpSettingsDialogId)
    assert not dialog.checked(ids.PgpEnable)
    assert not any(dialog.enabled(c) for c in PGP_DETAILS)
    dialog.click(ids.PgpEnable)
    assert dialog.checked(ids.PgpEnable)
    assert all(dialog.enabled(c) for c in PGP_DETAILS)
    dialog.click(ids.PgpEnable)
    assert not any(dialog.enabled(c) for c in PGP_DETAILS)
    dialog.click(ids.PgpEnable)
    dialog.set_text(ids.PgpPassword, "pass phrase of Ann")
    dialog.click(ids.PgpSave)
    ann.app.wait_no_window(dialog=ids.PgpSettingsDialogId)
    ann.main.wait_text(STATUS_LINE, lambda t: t.startswith("PGP    INET"))
    assert b"pass phrase of Ann" not in ann.profile_bytes()


def test_the_account_dialog_shows_the_stored_values_after_reopening(start_copy):
    ann = start_copy("ann")
    ann.main.command(CMD_ACCOUNT)
    dialog = ann.app.wait_window(dialog=ids.AccountSettingsDialogId)
    values = {ids.AccountPopServer: "pop.example.test", ids.AccountPopAddress: "ann@example.test",
              ids.AccountPopPassword: "secret-pop-word", ids.AccountSmtpServer: "smtp.example.test",
              ids.AccountSmtpAddress: "ann@example.test", ids.AccountSmtpPassword: "secret-smtp-word",
              ids.AccountReplyAddress: "ann@reply.test", ids.AccountReplyName: "Ann A.", ids.AccountNickname: "Ann"}
    for control, value in values.items():
        dialog.set_text(control, value)
    dialog.click(ids.AccountUseSendmail)
    dialog.click(ids.AccountSave)
    ann.app.wait_no_window(dialog=ids.AccountSettingsDialogId)

    ann.main.command(CMD_ACCOUNT)
    dialog = ann.app.wait_window(dialog=ids.AccountSettingsDialogId)
    assert {c: dialog.text(c) for c in values} == values
    assert dialog.checked(ids.AccountUseSendmail)
    dialog.click(ids.AccountCancel)
    ann.app.wait_no_window(dialog=ids.AccountSettingsDialogId)
    profile = ann.profile_bytes()
    assert b"secret-pop-word" not in profile and b"secret-smtp-word" not in profile
    assert b"pop.example.test" in profile
