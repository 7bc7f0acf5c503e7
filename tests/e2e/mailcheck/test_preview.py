"""The preview window against a real Dovecot: the query, the view windows,
downloads, the base-name checks and deletes, including a mailbox changed by
another client between the query and the delete; and against a stand-in
without UIDL that holds a message too large to list."""

import os

from automation import Window, wait_until
from conftest import ScriptedServer, account, empty_mailbox, fill_mailbox, ids


def open_preview(checker):
    checker.menu(ids.CmdPreview)
    return checker.app.wait_window(dialog=ids.PreviewWindowId, kind="frame")


def wait_query(preview, count):
    wait_until(lambda: len(preview.list_items(ids.PreviewFromList)["items"]) == count
               and preview.enabled(ids.PreviewQuery), 60, "the query's end")


def deliver(server, user, subjects, body_lines=1):
    empty_mailbox(server, user)
    for n, subject in enumerate(subjects, 1):
        body = "".join("line %d\r\n" % i for i in range(1, body_lines + 1))
        server.deliver(user, ("From: sender%d@example.org\r\nSubject: %s\r\nDate: day %d\r\n\r\n%s"
                              % (n, subject, n, body)).encode())


def messages_left(server, user):
    names = []
    for sub in ("new", "cur"):
        names += os.listdir(os.path.join(server.maildir(user), sub))
    return len(names)


def remove_message(server, user, subject):
    for sub in ("new", "cur"):
        folder = os.path.join(server.maildir(user), sub)
        for name in os.listdir(folder):
            with open(os.path.join(folder, name), "rb") as f:
                found = ("Subject: %s\r\n" % subject).encode() in f.read()
            if found:
                os.remove(os.path.join(folder, name))
                return
    raise AssertionError("no message " + subject)


def refuse_base_name(checker, dialog, name, warning):
    dialog.set_text(ids.BaseNameField, name)
    dialog.click(ids.BaseNameOk)
    box = checker.app.wait_box()
    assert (box.title, box.text) == ("Attention", warning)
    box.answer("ok")


def assert_downloaded(preview, base, subjects):
    """The files base.clm, base1.clm, ... hold the messages with these subjects, in order."""
    names = [base + ".clm"] + ["%s%d.clm" % (base, k) for k in range(1, len(subjects))]
    wait_until(lambda: all(os.path.exists(n) for n in names) and preview.enabled(ids.PreviewQuery), 30,
               "the downloaded files")
    for name, subject in zip(names, subjects):
        with open(name, "rb") as f:
            assert ("Subject: %s\r\n" % subject).encode() in f.read()


def test_an_empty_mailbox_shows_zero_and_every_button_warns(start_checker, servers):
    empty_mailbox(servers["plain"], "ann")
    checker = start_checker(**account(servers["plain"], "ann"))
    preview = open_preview(checker)
    assert preview.title == "Courlet Preview"
    wait_until(lambda: preview.text(ids.PreviewTotalMessages) == "0", 30, "the totals")
    wait_query(preview, 0)
    assert preview.text(ids.PreviewTotalBytes) == "0"
    for button, verb in [(ids.PreviewView, "view"), (ids.PreviewDownloadSelected, "download"),
                         (ids.PreviewDownloadAll, "download"), (ids.PreviewDeleteSelected, "delete"),
                         (ids.PreviewDeleteAll, "delete")]:
        preview.click(button)
        box = checker.app.wait_box()
        assert box.title == "Attention!"
        assert box.text == "You must have some mail messages before you can %s them!" % verb
        box.answer("ok")
    preview.click(ids.PreviewQuit)
    checker.app.wait_no_window(dialog=ids.PreviewWindowId)


def test_the_query_lists_senders_with_decoded_and_safe_fields(start_checker, servers):
    deliver(servers["plain"], "bob", ["=?UTF-8?B?w4RwZmVs?=", "two", "three"])
    checker = start_checker(**account(servers["plain"], "bob"))
    preview = open_preview(checker)
    wait_query(preview, 3)
    items = preview.list_items(ids.PreviewFromList)
    assert items["items"] == ["sender1@example.org", "sender2@example.org", "sender3@example.org"]
    assert preview.text(ids.PreviewTotalMessages) == "3"
    assert preview.text(ids.PreviewSubject) == "\u00c4pfel"
    assert preview.text(ids.PreviewDate) == "day 1"
    preview.select(ids.PreviewFromList, 0, False)
    preview.select(ids.PreviewFromList, 2)
    assert preview.text(ids.PreviewSubject) == "three"
    preview.select(ids.PreviewFromList, 1)  # two selected: the first one's fields
    assert preview.text(ids.PreviewSubject) == "two"
    preview.select(ids.PreviewFromList, 1, False)
    preview.select(ids.PreviewFromList, 2, False)
    preview.click(ids.PreviewView)
    box = checker.app.wait_box()
    assert box.text == "No mail message have been selected!"
    box.answer("ok")


def test_viewing_two_messages_opens_two_windows_with_at_most_the_set_lines(start_checker, servers):
    deliver(servers["plain"], "cyd", ["one", "two", "three"], body_lines=9)
    checker = start_checker(MaxLinesToDownload=5, **account(servers["plain"], "cyd"))
    preview = open_preview(checker)
    wait_query(preview, 3)
    preview.select(ids.PreviewFromList, 1)  # 0 and 1 selected
    preview.click(ids.PreviewView)
    def views():
        return [Window(checker.app, w) for w in checker.app.windows()
                if w["dialog"] == ids.ViewWindowId and w["kind"] == "frame"]
    wait_until(lambda: len(views()) == 2, 30, "two view windows")
    assert sorted(v.title for v in views()) == ["View mail (max. 5 lines) From : sender1@example.org",
                                                "View mail (max. 5 lines) From : sender2@example.org"]
    for view in views():
        text = view.text(ids.ViewTextField)
        assert "line 5" in text and "line 6" not in text
    wait_until(lambda: preview.enabled(ids.PreviewQuery), 30, "the view worker's end")

def test_downloading_selected_messages_into_numbered_files(start_checker, servers):
    deliver(servers["plain"], "dee", ["m%d" % n for n in range(1, 8)])
    checker = start_checker(**account(servers["plain"], "dee"))
    preview = open_preview(checker)
    wait_query(preview, 7)
    preview.select(ids.PreviewFromList, 0, False)
    for index in (1, 4, 6):
        preview.select(ids.PreviewFromList, index)
    preview.click(ids.PreviewDownloadSelected)
    dialog = checker.app.wait_window(dialog=ids.BaseNameDialogId)
    assert dialog.title == "Select base name for downloaded email file(s)"
    base = os.path.join(checker.folder, "mymail")
    assert dialog.text(ids.BaseNameField) == base
    refuse_base_name(checker, dialog, "mymail", "Path is NOT valid!")
    dialog.set_text(ids.BaseNameField, base)
    dialog.click(ids.BaseNameOk)
    assert_downloaded(preview, base, ["m2", "m5", "m7"])
    # The files exist now: the dialog asks before replacing them.
    preview.click(ids.PreviewDownloadAll)
    dialog = checker.app.wait_window(dialog=ids.BaseNameDialogId)
    dialog.click(ids.BaseNameOk)
    box = checker.app.wait_box()
    assert box.title == "Attention!" and box.text.startswith("Base file name already exists!")
    box.answer("cancel")
    dialog.click(ids.BaseNameCancel)
    checker.app.wait_no_window(dialog=ids.BaseNameDialogId)


def test_delete_selected_asks_and_spares_a_message_the_mailbox_lost_meanwhile(start_checker, servers):
    server = servers["plain"]
    deliver(server, "eve", ["one", "two", "three"])
    checker = start_checker(**account(server, "eve"))
    preview = open_preview(checker)
    wait_query(preview, 3)
    preview.select(ids.PreviewFromList, 0, False)
    preview.select(ids.PreviewFromList, 1)
    preview.click(ids.PreviewDeleteSelected)
    box = checker.app.wait_box()
    assert box.title == "Are You Sure ..."
    box.answer("no")
    assert messages_left(server, "eve") == 3
    # Another client removes message 1: number 2 now names "three".
    remove_message(server, "eve", "one")
    preview.click(ids.PreviewDeleteSelected)
    checker.app.wait_box().answer("yes")
    box = checker.app.wait_box(title="Attention!")
    assert "mailbox changed" in box.text
    box.answer("ok")
    wait_query(preview, 2)
    assert messages_left(server, "eve") == 2  # "three" was not deleted in place of "two"
    # Now the list is fresh: deleting all empties the mailbox.
    preview.click(ids.PreviewDeleteAll)
    checker.app.wait_box().answer("yes")
    wait_query(preview, 0)
    assert messages_left(server, "eve") == 0
    assert preview.text(ids.PreviewTotalMessages) == "0"


def test_six_hundred_messages_list_five_hundred_and_closing_stops_the_query(start_checker, servers):
    fill_mailbox(servers["plain"], "fay", 600)
    checker = start_checker(**account(servers["plain"], "fay"))
    preview = open_preview(checker)
    wait_until(lambda: preview.text(ids.PreviewTotalMessages) == "600", 30, "the totals")
    wait_query(preview, 500)
    preview.click(ids.PreviewQuery)
    wait_until(lambda: len(preview.list_items(ids.PreviewFromList)["items"]) > 0, 30, "a new query")
    preview.close()  # during the query
    checker.app.wait_no_window(dialog=ids.PreviewWindowId)


def test_a_check_with_mail_opens_the_preview_and_waits_for_it(start_checker, servers):
    checker = start_checker(StartPreviewOnNotify=1, NotifyMethod=0, **account(servers["plain"], "bob"))
    deliver(servers["plain"], "bob", ["one", "two"])
    checker.check_now()
    preview = checker.app.wait_window(dialog=ids.PreviewWindowId, kind="frame", timeout=30)
    wait_query(preview, 2)
    assert checker.status() == "CL : 2 message(s)"
    preview.click(ids.PreviewQuit)
    checker.app.wait_no_window(dialog=ids.PreviewWindowId)
    wait_until(lambda: checker.background() == 0xFF0000, 20, "the check's end")


def test_the_popups_start_preview_button_opens_the_preview(start_checker, servers):
    checker = start_checker(NotifyMethod=3, **account(servers["plain"], "cyd"))
    deliver(servers["plain"], "cyd", ["one"])
    checker.check_now()
    popup = checker.app.wait_window(dialog=ids.NotificationPopupId, timeout=20)
    popup.click(ids.PopupStartPreview)
    preview = checker.app.wait_window(dialog=ids.PreviewWindowId, kind="frame", timeout=30)
    wait_query(preview, 1)
    preview.close()
    checker.app.wait_no_window(dialog=ids.PreviewWindowId)


def test_download_all_asks_once_for_an_existing_ninth_file_and_writes_in_order(start_checker, servers):
    deliver(servers["plain"], "fay", ["a1", "a2", "a3", "a4"])
    checker = start_checker(**account(servers["plain"], "fay"))
    base = os.path.join(checker.folder, "all")
    for index in (8, 9):  # the ninth numbered file is asked for, the tenth is not
        with open("%s%d.clm" % (base, index), "w") as f:
            f.write("old")
    preview = open_preview(checker)
    wait_query(preview, 4)
    preview.click(ids.PreviewDownloadAll)
    dialog = checker.app.wait_window(dialog=ids.BaseNameDialogId)
    refuse_base_name(checker, dialog, "", "You must enter a fully qualified file name! (minus extension)")
    dialog.set_text(ids.BaseNameField, base)
    dialog.click(ids.BaseNameOk)
    checker.app.wait_box(title="Attention!").answer("ok")
    assert_downloaded(preview, base, ["a1", "a2", "a3", "a4"])
    asked = [b for b in checker.app.box_log() if b["text"].startswith("Base file name already exists!")]
    assert len(asked) == 1
    assert preview.title == "Courlet Preview"


class MailboxWithoutUidl:
    """A POP3 stand-in without UIDL over a list of messages shared by its
    connections: DELE marks a message, QUIT removes the marked ones."""

    def __init__(self, messages):
        self.messages = list(messages)
        self.commands = []

    def __call__(self, server, conn):
        box = list(self.messages)
        marked = set()

        def numbered(args):
            n = int(args[0]) if args and args[0].isdigit() else 0
            return n if 1 <= n <= len(box) else None

        try:
            conn.sendall(b"+OK ready\r\n")
            for line in server.lines(conn):
                self.commands.append(line)
                word, args = line.split(b" ")[0].upper(), line.split(b" ")[1:]
                n = numbered(args)
                if word == b"CAPA":
                    reply = b"+OK\r\nUSER\r\nTOP\r\n.\r\n"
                elif word in (b"USER", b"PASS"):
                    reply = b"+OK\r\n"
                elif word == b"STAT":
                    reply = b"+OK %d %d\r\n" % (len(box), sum(len(m) for m in box))
                elif word in (b"LIST", b"TOP", b"DELE") and n is None:
                    reply = b"-ERR no such message\r\n"
                elif word == b"LIST":
                    reply = b"+OK %d %d\r\n" % (n, len(box[n - 1]))
                elif word == b"TOP":
                    head, body = box[n - 1].split(b"\r\n\r\n", 1)
                    lines = body.split(b"\r\n")[:int(args[1])]
                    reply = b"+OK\r\n" + head + b"\r\n\r\n" + b"".join(x + b"\r\n" for x in lines) + b".\r\n"
                elif word == b"DELE":
                    marked.add(box[n - 1])
                    reply = b"+OK\r\n"
                elif word == b"QUIT":
                    self.messages = [m for m in self.messages if m not in marked]
                    conn.sendall(b"+OK\r\n")
                    return
                else:
                    reply = b"-ERR unknown command\r\n"
                conn.sendall(reply)
        except OSError:
            pass  # the client closed the connection in the middle of an answer


def test_without_uidl_a_too_large_message_is_listed_skipped_and_reported_and_a_shifted_number_spares(
        start_checker):
    def message(n, subject, filler=b""):
        return (b"From: sender%d@example.org\r\nSubject: %s\r\n" % (n, subject) + filler +
                b"\r\nbody of %s\r\n" % subject)
    filler = b"".join(b"X-Filler: " + b"f" * 1000 + b"\r\n" for _ in range(1200))  # 1.2 MB of headers
    mailbox = MailboxWithoutUidl([message(1, b"one"), message(2, b"two", filler), message(3, b"three"),
                                  message(4, b"four")])
    server = ScriptedServer(mailbox)
    try:
        checker = start_checker(MailServer="127.0.0.1:%d" % server.port, UserName="ann", Password="pw")
        preview = open_preview(checker)
        wait_query(preview, 4)
        assert preview.list_items(ids.PreviewFromList)["items"] == [
            "sender1@example.org", "(message too large to list)", "sender3@example.org", "sender4@example.org"]
        # Download all: the large one writes nothing and is named; the others are numbered in order.
        preview.click(ids.PreviewDownloadAll)
        dialog = checker.app.wait_window(dialog=ids.BaseNameDialogId)
        base = os.path.join(checker.folder, "nouidl")
        dialog.set_text(ids.BaseNameField, base)
        dialog.click(ids.BaseNameOk)
        box = checker.app.wait_box(title="Attention!", timeout=60)
        assert box.text.startswith("These messages were not saved:\nMessage 2 ((message too large to list)")
        assert "too large" in box.text and base + ".clm to " + base + "2.clm" in box.text
        box.answer("ok")
        wait_until(lambda: preview.enabled(ids.PreviewQuery), 30, "the download's end")
        for k, subject in enumerate([b"one", b"three", b"four"]):
            with open(base + ("%d.clm" % k if k else ".clm"), "rb") as f:
                assert b"Subject: " + subject + b"\r\n" in f.read()
        assert not os.path.exists(base + "3.clm")
        # Another client takes message 1: number 3 now names "four". Deleting
        # the listed "three" deletes nothing and says which was spared.
        mailbox.messages.pop(0)
        preview.select(ids.PreviewFromList, 0, False)
        preview.select(ids.PreviewFromList, 2)
        preview.click(ids.PreviewDeleteSelected)
        checker.app.wait_box().answer("yes")
        box = checker.app.wait_box(title="Attention!", timeout=60)
        assert "mailbox changed" in box.text and "Message 3 (sender3@example.org, \"three\")" in box.text
        box.answer("ok")
        wait_query(preview, 3)
        assert len(mailbox.messages) == 3
        assert not [c for c in mailbox.commands if c.upper().startswith(b"DELE")]
    finally:
        server.stop()
