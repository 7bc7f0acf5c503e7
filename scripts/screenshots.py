# SPDX-License-Identifier: MIT
"""Screenshots of the chat program as a person sees it: the main window idle,
listening and connected with a few lines, the settings dialogs opened from
its menus, the PGP settings, a direct hail, the phrase window, and the
hailing address list with its add and edit dialogs. Run
through scripts/screenshots.sh."""

import os
import socket
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "e2e", "chat"))
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "support"))
from automation import App, wait_until  # noqa: E402
from conftest import Copy, ids  # noqa: E402
from hailing import (EDIT_RECORD_DIALOG, NAME_LIST, NOTE_FIELD, POP_ADD, POP_EDIT, fill_record, open_list,  # noqa: E402
                     write_list)

binary, out = sys.argv[1], sys.argv[2]
os.makedirs(out, exist_ok=True)
root = tempfile.mkdtemp(prefix="vantrel-shots-")
runtime = os.path.join(root, "runtime")
os.makedirs(runtime, mode=0o700)


def start(name, records=None):
    folder = os.path.join(root, name)
    os.makedirs(folder)
    if records:
        write_list(folder, records)
    app = App.start([binary], cwd=folder, env={"XDG_CONFIG_HOME": os.path.join(folder, "config"),
                                               "XDG_RUNTIME_DIR": runtime})
    return Copy(app, folder)


def shot(window, name):
    path = os.path.abspath(os.path.join(out, name + ".png"))
    window.screenshot(path)
    # Offscreen grabs show no title bar: the title goes beside the picture.
    print(f"{path}  (title: {window.title!r})")


def log_record(date, address, sender, reply_to, ports, note):
    """One 4216-byte record of "quillet.log"."""
    fields = ((date, 80), ("&&$~VANTRELMSG~$&&" + address, 1024), (sender, 1024), (reply_to, 1024), (ports, 40),
              (note, 1024))
    return b"".join(text.encode("latin-1")[:size - 1].ljust(size, b"\0") for text, size in fields)


HAILS = [("Tue, 2 Jun 2026 19:04:11 +0200", "192.0.2.7", "Cyd Example <cyd@example.org>",
          "<cyd@example.org> (Cyd)", "R:6668 T:6667 F:2121", "Are you free for a chat about the club meeting?"),
         ("Mon, 1 Jun 2026 08:15:40 +0200", "198.51.100.23", "dee@example.com", "No Reply-To address",
          "R:6667 T:6667 F:21", "No note sent")]


def shoot_hail_dialogs():
    """The hail log list from a written log; the hail prompt from a real
    check of a Dovecot mailbox (root only: Dovecot needs it)."""
    cyd = start("cyd")
    with open(os.path.join(cyd.folder, "quillet.log"), "wb") as f:
        data = b"".join(log_record(*h) for h in HAILS)
        f.write(data.ljust(421600, b"\0"))
    cyd.main.menu(269)  # Misc. > "Hail ~log"
    frame = cyd.app.wait_window(dialog=580, kind="frame")
    shot(frame, "dialog-580-hail-log")
    frame.close()
    cyd.app.wait_no_window(dialog=580)
    if os.geteuid() != 0:
        print("dialog 260 (the hail prompt) needs Dovecot, which needs root: not taken")
        cyd.app.kill()
        return
    sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "support", "servers"))
    from mail_servers import TEST_PASSWORD, Dovecot
    folder = tempfile.mkdtemp(prefix="vantrel-shots-mail-")
    os.chmod(folder, 0o755)
    pop = Dovecot(folder).start()
    try:
        date, address, sender, reply_to, ports, note = HAILS[0]
        pop.deliver("cyd", ("Date: %s\r\nFrom: %s\r\nReply-To: %s\r\nSubject: &&$~VANTRELMSG~$&&%s\r\n\r\n"
                            "QL%%Ports: %s\r\nQLH%%Note: %s\r\n\r\n" % (date, sender, reply_to, address, ports,
                                                                        note)).encode())
        cyd.main.command(267)  # the account settings
        dialog = cyd.app.wait_window(dialog=557)
        for control, value in ((1004, "127.0.0.1:%d" % pop.port), (1005, "cyd@localhost"), (1006, TEST_PASSWORD)):
            dialog.set_text(control, value)
        dialog.click(1019)
        cyd.app.wait_no_window(dialog=557)
        cyd.main.click(1006)  # Monitor
        prompt = cyd.app.wait_window(dialog=260, kind="frame", timeout=30)
        shot(prompt, "dialog-260-hail-prompt")
        prompt.click(1002)
    finally:
        cyd.app.kill()
        pop.stop()


ann = start("ann", {0: (0, "Bob Example", "bob@example.net", "Met at the radio club"),
                    1: (1, "Cyd Example", "cyd@example.org", ""),
                    2: (2, "Dee at the office", "dee@example.com", "Weekdays only")})
bob = start("bob")
try:
    ann.configure(nickname="Ann", reply_name="Ann Example", ports=(6667, 6668, 2121))
    bob.configure(nickname="Bob", reply_name="Bob Example", ports=(6668, 6667, 2121))
    shot(ann.main, "main-idle")
    ann.listen()
    ann.main.wait_text(1009, lambda t: t.startswith("Listening"))
    shot(ann.main, "main-listening")
    bob.manual_connect("127.0.0.1")
    bob.wait_connected()
    ann.wait_connected()
    ann.main.wait_text(None, lambda t: "Connected to Bob" in t)
    for who, line in ((bob, "Hi Ann, are you there?"), (ann, "Yes! The line is clear."),
                      (bob, "Sending you the notes in a minute."), (ann, "Great, thanks.")):
        who.say(line)
        (ann if who is bob else bob).wait_remote_line(("[Bob] " if who is bob else "[Ann] ") + line)
    ann.main.set_text(1001, "Talk to you later")
    shot(ann.main, "main-connected")
    shot(bob.main, "main-connected-partner")

    for command, dialog, name in ((278, 263, "dialog-263-misc"), (287, 272, "dialog-272-pgp"),
                                  (267, 557, "dialog-557-account")):
        bob.main.command(command)
        window = bob.app.wait_window(dialog=dialog)
        shot(window, name)
        window.close()
        bob.app.wait_no_window(dialog=dialog)
    # The PGP settings filled in, a direct hail arriving, and the phrase
    # window with its add dialog.
    bob.main.command(ids.CmdPgpSettings)
    window = bob.app.wait_window(dialog=ids.PgpSettingsDialogId)
    window.click(ids.PgpEnable)
    window.set_text(ids.PgpProgramPath, "/usr/bin/gpg")
    window.set_text(ids.PgpPassword, "not shown")
    window.set_text(ids.PgpUser, "ann@example.org")
    shot(window, "dialog-272-pgp-filled")
    window.close()
    bob.app.wait_no_window(dialog=ids.PgpSettingsDialogId)
    bob.main.command(ids.CmdMiscSettings)
    window = bob.app.wait_window(dialog=ids.MiscSettingsDialogId)
    window.click(ids.MiscDirectHailEnabled)
    window.click(ids.MiscSave)
    bob.app.wait_no_window(dialog=ids.MiscSettingsDialogId)
    wait_until(lambda: bob.main.colors(1009)[0] == 0x0000FF, 10, "the direct-hail listener")
    with socket.create_connection(("127.0.0.1", 8893)) as caller:
        caller.sendall(b"Cyd Example\0")
    window = bob.app.wait_window(dialog=ids.DirectHailDialogId)
    shot(window, "dialog-271-direct-hail")
    window.click(ids.DirectHailDecline)
    bob.app.wait_no_window(dialog=ids.DirectHailDialogId)
    bob.main.menu(ids.CmdPhrases)
    phrases = bob.app.wait_window(dialog=ids.PhraseWindowId, kind="frame")
    for phrase in ("Be right back.", "Can you call me on the phone?",
                   "I am sending you the file now; accept it with the flashing button when it arrives."):
        phrases.menu(ids.PopAddPhrase)
        window = bob.app.wait_window(dialog=ids.AddPhraseDialogId)
        window.set_text(ids.PhraseText, phrase)
        window.click(ids.PhraseSave)
        bob.app.wait_no_window(dialog=ids.AddPhraseDialogId)
    shot(phrases, "window-264-phrases")
    phrases.menu(ids.PopAddPhrase)
    window = bob.app.wait_window(dialog=ids.AddPhraseDialogId)
    window.set_text(ids.PhraseText, "See you tomorrow!")
    shot(window, "dialog-265-add-phrase")
    window.close()
    bob.app.wait_no_window(dialog=ids.AddPhraseDialogId)
    phrases.close()
    bob.app.wait_no_window(dialog=ids.PhraseWindowId)

    ann.main.command(268)
    info = ann.app.wait_window(dialog=268)
    shot(info, "dialog-268-remote-party")
    info.click(1001)
    # A file dropped on LocalEntry, the offer at the partner, the accept
    # dialog and a transfer in progress (a large file, aborted once shown).
    notes = os.path.join(root, "meeting-notes.txt")
    with open(notes, "wb") as f:
        f.truncate(1 << 30)
    ann.main.drop_files(1001, [notes])
    choice = ann.app.wait_window(dialog=270)
    shot(choice, "dialog-270-drop-choice")
    choice.click(1000)
    wait_until(lambda: bob.main.enabled(1008), 10, "the offer")
    shot(ann.main, "main-offer-waiting")
    shot(bob.main, "main-incoming-file")
    bob.main.click(1008)
    accept = bob.app.wait_window(kind="file_dialog")
    shot(accept, "dialog-accept-file")
    bob.app.file_dialog_ok()
    wait_until(lambda: bob.main.title.startswith("Pct. received") and ann.main.title.startswith("Pct. sent"),
               30, "a transfer in progress")
    shot(bob.main, "main-receiving")
    shot(ann.main, "main-sending")
    ann.main.menu(282)
    wait_until(lambda: "File transfer ABORTED!" in bob.main.title_history(), 10, "the abort")
    wait_until(lambda: bob.main.title.startswith("Vantrel") and ann.main.title.startswith("Vantrel"), 10,
               "the normal titles")

    # Manual connect and the ports are shown idle (listening would stop).
    ann.main.click(1002)
    ann.app.wait_box().answer("ok")
    ann.main.wait_text(1002, "Listen OFF")
    for command, dialog, name in ((263, 261, "dialog-261-manual-connect"), (266, 262, "dialog-262-ports"),
                                  (272, 257, "dialog-257-about"), (273, 269, "dialog-269-address")):
        ann.main.command(command)
        window = ann.app.wait_window(dialog=dialog)
        shot(window, name)
        window.close()
        ann.app.wait_no_window(dialog=dialog)

    # The hailing address list in send mode with a note, then in edit mode
    # with its add and edit dialogs.
    frame = open_list(ann, send_mode=True)
    frame.set_text(NOTE_FIELD, "I will listen for you to connect to this hail for about 10 minutes.")
    shot(frame, "dialog-258-hailing-list-send")
    frame.close()
    ann.app.wait_no_window(dialog=258)
    frame = open_list(ann)
    shot(frame, "dialog-258-hailing-list-edit")
    frame.menu(POP_ADD)
    window = ann.app.wait_window(dialog=259)
    fill_record(window, "Eve Example", "eve@example.org", "Evenings after eight")
    shot(window, "dialog-259-add-record")
    window.close()
    ann.app.wait_no_window(dialog=259)
    frame.select(NAME_LIST, 0)
    frame.menu(POP_EDIT)
    window = ann.app.wait_window(dialog=EDIT_RECORD_DIALOG)
    shot(window, "dialog-759-edit-record")
    window.close()
    ann.app.wait_no_window(dialog=EDIT_RECORD_DIALOG)
    frame.close()
    shoot_hail_dialogs()
finally:
    ann.app.kill()
    bob.app.kill()
