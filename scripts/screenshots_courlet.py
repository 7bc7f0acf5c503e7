# SPDX-License-Identifier: MIT
"""Screenshots of the mail checker: its window in its states (no settings,
not checking, checking, mail found, an error), the notification popup, the
Settings dialog, the chat integration dialog, the About box, and the preview
window with a listed mailbox, a view window and the base-name dialog. A small
POP3 stand-in on 127.0.0.1 answers the checks; a private Dovecot holds the
previewed mailbox. Run through scripts/screenshots.sh."""

import os
import sys
import tempfile
import threading

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "e2e", "mailcheck"))
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "support"))
from automation import App, wait_until  # noqa: E402
from conftest import POPUP, TEST_PASSWORD, Checker, Dovecot, ScriptedServer, ids, write_profile  # noqa: E402

binary, out = sys.argv[1], sys.argv[2]
os.makedirs(out, exist_ok=True)
root = tempfile.mkdtemp(prefix="courlet-shots-")


def three_messages(hold):
    """A POP3 script answering every login with three messages; it holds STAT while hold is clear."""
    def script(server, conn):
        conn.sendall(b"+OK ready\r\n")
        for line in server.lines(conn):
            if line.startswith(b"STAT"):
                hold.wait()
                conn.sendall(b"+OK 3 4711\r\n")
            elif line.startswith(b"TOP"):
                conn.sendall(b"+OK\r\nSubject: Hello\r\n\r\n.\r\n")
            elif line.startswith(b"CAPA"):
                conn.sendall(b"-ERR\r\n")
            else:
                conn.sendall(b"+OK\r\n")
    return script


def start(name, **settings):
    folder = os.path.join(root, name)
    os.makedirs(folder)
    if settings:
        write_profile(folder, **settings)
    app = App.start([binary], cwd=folder, env={"XDG_CONFIG_HOME": os.path.join(folder, "config"),
                                               "XDG_RUNTIME_DIR": os.path.join(root, "runtime")})
    return Checker(app, folder)


def shot(window, name):
    path = os.path.abspath(os.path.join(out, name + ".png"))
    window.screenshot(path)
    print(f"{path}  (title: {window.title!r})")


os.makedirs(os.path.join(root, "runtime"), mode=0o700)
hold = threading.Event()
stand_in = ScriptedServer(three_messages(hold))
account = {"MailServer": "127.0.0.1:%d" % stand_in.port, "UserName": "ann", "Password": "pw"}
copies = []
try:
    fresh = start("fresh")
    copies.append(fresh)
    shot(fresh.frame, "courlet-no-settings")

    ann = start("ann", NotifyMethod=POPUP, HailDetection=1, ChatFolder="/opt/vantrel", **account)
    copies.append(ann)
    shot(ann.frame, "courlet-not-checking")
    ann.check_now()
    ann.wait_status("Checking for mail")
    shot(ann.frame, "courlet-checking")
    hold.set()
    popup = ann.app.wait_window(dialog=ids.NotificationPopupId, timeout=20)
    shot(ann.frame, "courlet-mail-found")
    shot(popup, "courlet-popup")
    popup.click(ids.PopupOk)
    ann.app.wait_no_window(dialog=ids.NotificationPopupId)

    ann.menu(ids.CmdSettings)
    shot(ann.app.wait_window(dialog=ids.SettingsDialogId), "courlet-settings")
    ann.app.win(dialog=ids.SettingsDialogId).click(ids.SetCancel)
    ann.app.wait_no_window(dialog=ids.SettingsDialogId)
    ann.menu(ids.CmdChatSettings)
    shot(ann.app.wait_window(dialog=ids.ChatIntegrationDialogId), "courlet-chat-integration")
    ann.app.win(dialog=ids.ChatIntegrationDialogId).click(ids.ChatCancel)
    ann.app.wait_no_window(dialog=ids.ChatIntegrationDialogId)
    ann.menu(ids.CmdAbout)
    shot(ann.app.wait_window(dialog=ids.AboutDialogId), "courlet-about")

    broken = start("broken", MailServer="127.0.0.1:1", UserName="ann", Password="pw")
    copies.append(broken)
    broken.check_now()
    broken.wait_status("Can't connect to port!")
    shot(broken.frame, "courlet-error")

    os.chmod(root, 0o755)  # Dovecot's own users must reach its folder
    dovecot = Dovecot(root).start()
    senders = ["Ann Archer <ann@example.org>", "=?UTF-8?Q?J=C3=BCrgen_M=C3=BCller?= <jm@example.de>",
               "Build robot <ci@example.net>", "Cyd Cooper <cyd@example.org>"]
    for n, sender in enumerate(senders, 1):
        body = "".join("Line %d of the message body.\r\n" % i for i in range(1, 12))
        dovecot.deliver("bob", ("From: %s\r\nDate: Wed, %d Dec 2026 10:%02d:00 +0000\r\nSubject: Message %d\r\n\r\n%s"
                                % (sender, 10 + n, n * 7, n, body)).encode())
    previewer = start("preview", MailServer="127.0.0.1:%d" % dovecot.port, UserName="bob", Password=TEST_PASSWORD,
                      MaxLinesToDownload=5)
    copies.append(previewer)
    previewer.menu(ids.CmdPreview)
    preview = previewer.app.wait_window(dialog=ids.PreviewWindowId, kind="frame")
    wait_until(lambda: len(preview.list_items(ids.PreviewFromList)["items"]) == len(senders)
               and preview.enabled(ids.PreviewQuery), 30, "the query")
    preview.select(ids.PreviewFromList, 1)
    shot(preview, "courlet-preview")
    preview.click(ids.PreviewView)
    shot(previewer.app.wait_window(dialog=ids.ViewWindowId, kind="frame", timeout=30), "courlet-view")
    wait_until(lambda: preview.enabled(ids.PreviewQuery), 30, "the view worker's end")
    preview.click(ids.PreviewDownloadSelected)
    shot(previewer.app.wait_window(dialog=ids.BaseNameDialogId), "courlet-base-name")
    previewer.app.win(dialog=ids.BaseNameDialogId).click(ids.BaseNameCancel)
finally:
    for copy in copies:
        copy.app.kill()
    hold.set()  # a connection waiting at STAT ends too
    stand_in.stop()
    if "dovecot" in globals():
        dovecot.stop()
