# SPDX-License-Identifier: MIT
"""Round trip through the automation interface: the window layer's demo
program (tests/platform/window/automation_demo.cpp) driven as a separate
process. AUTOMATION_DEMO names the demo binary."""

import json
import os
import socket
import stat
import sys
import tempfile

import pytest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
from automation import App, AutomationError  # noqa: E402

MAIN = 100
NAME, GREET, OUTPUT, ASK, WORKER, MODAL, FRUITS, SELECTION, LOUD, TYPING, FILE = (
    101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111)
ASK_DIALOG, ASK_ENTRY, ASK_OK = 200, 201, 202
EDIT_MENU, WRAP_ITEM, EXIT_ITEM = 310, 311, 302


@pytest.fixture
def app():
    binary = os.environ.get("AUTOMATION_DEMO")
    if not binary:
        pytest.skip("AUTOMATION_DEMO is not set")
    with App.start([binary]) as running:
        yield running
        # A sanitizer build reports into the program's output.
        output = running.output()
        assert "Sanitizer" not in output and "runtime error" not in output, output


@pytest.fixture
def main(app):
    return app.wait_window(dialog=MAIN, kind="frame")


def test_lists_the_frame_with_its_title(app, main):
    assert main.title == "Automation demo"
    windows = app.windows()
    assert [w["kind"] for w in windows] == ["frame"]
    assert windows[0]["visible"] is True
    assert stat.S_IMODE(os.stat(app.socket_path).st_mode) == 0o600


def test_typing_and_clicking_reach_the_procedure(app, main):
    main.type(NAME, "Ann")
    main.click(GREET)
    main.wait_text(OUTPUT, "Hello, Ann!")
    assert main.title_history() == ["Automation demo", "Demo - Ann"]
    assert (440, 20) in app.tones()
    # Modifier keys travel with the click.
    main.click(GREET, mods=("ctrl",))
    main.wait_text(OUTPUT, "Hello, ANN!")


def test_accelerator_and_menu_with_its_init(app, main):
    main.set_text(NAME, "Bo")
    main.type(NAME, "g", mods=("ctrl",))  # Ctrl+G: the accelerator, not a letter in the field
    main.wait_text(OUTPUT, "Hello, BO!")  # the command sees Ctrl held, as after a Ctrl+click
    assert main.text(NAME) == "Bo"

    assert main.menu_item(WRAP_ITEM)["checked"] is False  # nothing has opened the menu yet
    main.menu(WRAP_ITEM)  # opening "Edit" first checks the item from the field's wrap state
    main.wait_text(SELECTION, "wrap off")
    assert main.menu_item(WRAP_ITEM)["checked"] is True
    main.menu(WRAP_ITEM)
    main.wait_text(SELECTION, "wrap on")
    assert main.menu_item(WRAP_ITEM)["checked"] is False


def test_message_box_on_the_gui_thread_while_the_server_keeps_answering(app, main):
    main.click(ASK)
    box = app.wait_box()
    assert box.title == "Question"
    assert box.text == "Do you like it?"
    # The nested loop of the box still serves requests.
    main.set_text(NAME, "during the box")
    main.wait_text(NAME, "during the box")
    with pytest.raises(AutomationError):
        box.answer("ok")  # a yes/no box has no OK
    box.answer("no")
    main.wait_text(OUTPUT, "no")
    app.wait_no_window(kind="message_box")


def test_message_box_from_a_worker_and_one_answered_in_advance(app, main):
    main.click(WORKER)
    box = app.wait_box()
    assert box.text == "Carry on?"
    box.answer("cancel")
    main.wait_text(OUTPUT, "worker: cancel")

    app.answer_next_box("yes")
    main.click(ASK)
    main.wait_text(OUTPUT, "yes")
    assert app.box_log()[-1] == {"title": "Question", "text": "Do you like it?", "result": 6}


def test_modal_dialog_runs_and_returns_its_result(app, main):
    main.click(MODAL)
    ask = app.wait_window(dialog=ASK_DIALOG, kind="dialog")
    assert ask.title == "Your word"
    assert main.text(OUTPUT) == ""  # the command is still inside the modal loop
    ask.type(ASK_ENTRY, "pineapple")
    ask.click(ASK_OK)
    main.wait_text(OUTPUT, "asked: pineapple")
    app.wait_no_window(dialog=ASK_DIALOG)


def test_file_dialog_is_answered(app, main):
    main.click(FILE)
    wait = app.wait_window(kind="file_dialog")
    assert wait.title == "Pick a file"
    app.answer_file_dialog("/tmp/picked.txt")
    main.wait_text(OUTPUT, "file: /tmp/picked.txt")
    app.answer_file_dialog(None)  # queued for the next one
    main.click(FILE)
    main.wait_text(OUTPUT, "file: none")


def test_list_box_sorted_selected_and_opened(app, main):
    items = main.list_items(FRUITS)
    assert items["items"] == ["apple", "fig", "pear"]
    assert items["handles"] == [5, 3, 4]
    assert items["selected"] == []
    main.select(FRUITS, 1)
    main.wait_text(SELECTION, "fig")
    main.double_click(FRUITS, 2)
    main.wait_text(OUTPUT, "opened pear")
    assert main.list_items(FRUITS)["selected"] == [2]
    with pytest.raises(AutomationError):
        main.select(FRUITS, 7)


def test_check_box_colors_and_subclassed_enter(app, main):
    assert main.colors(OUTPUT) == (None, 0x00FFFF)
    main.click(LOUD)
    main.wait_text(SELECTION, "loud on")
    assert main.checked(LOUD) == 1
    assert main.colors(OUTPUT) == (0xFF0000, 0x00FFFF)
    main.type(TYPING, "caf\xe9 au lait\n")  # 8-bit text; Enter taken by the procedure
    main.wait_text(OUTPUT, "sent: caf\xe9 au lait")
    assert main.text(TYPING) == ""


def test_files_dropped_on_a_control(app, main):
    main.drop_files(TYPING, ["/tmp/a.txt", "/tmp/b.txt"])  # two files: refused
    main.drop_files(TYPING, ["/tmp/report.txt"], mods=("ctrl",))
    main.wait_text(OUTPUT, "dropped: /tmp/report.txt with ctrl")


def test_screenshot_and_errors(app, main):
    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, "main.png")
        assert main.screenshot(path)
        with open(path, "rb") as f:
            assert f.read(8) == b"\x89PNG\r\n\x1a\n"
    with pytest.raises(AutomationError):
        app.request("text", hwnd=999999)
    with pytest.raises(AutomationError):
        main.text(4242)
    with pytest.raises(AutomationError):
        app.request("no such request")


def _raw_client(app):
    sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    sock.settimeout(10)
    sock.connect(app.socket_path)
    return sock


def _read_answers(sock, count):
    data = b""
    while data.count(b"\n") < count:
        chunk = sock.recv(65536)
        if not chunk:
            break
        data += chunk
    return [json.loads(line) for line in data.split(b"\n") if line]


def test_requests_split_joined_and_queued_on_one_connection(app, main):
    sock = _raw_client(app)
    try:
        # Two requests in one write, then one request in three writes.
        sock.sendall(b'{"op": "ping", "id": 1}\n{"op": "windows", "id": 2}\n')
        sock.sendall(b'{"op": "pi')
        sock.sendall(b'ng", "id"')
        sock.sendall(b': 3}\n')
        answers = _read_answers(sock, 3)
        assert [a["id"] for a in answers] == [1, 2, 3]
        assert all(a["ok"] for a in answers)
        assert answers[1]["windows"][0]["dialog"] == MAIN
        # Many requests written before any answer is read: the answers wait
        # for the client and all arrive, in order.
        count = 2000
        sock.sendall(b"".join(b'{"op": "windows", "id": %d}\n' % i for i in range(count)))
        answers = _read_answers(sock, count)
        assert [a["id"] for a in answers] == list(range(count))
        # A line that is not a JSON object is answered and the connection stays.
        sock.sendall(b"[1, 2]\n")
        assert _read_answers(sock, 1) == [{"ok": False, "error": "not a JSON object"}]
    finally:
        sock.close()
    assert app.request("ping")["ok"]


def test_an_overlong_request_is_refused_and_its_connection_closed(app, main):
    sock = _raw_client(app)
    try:
        try:
            sock.sendall(b"x" * ((1 << 20) + 16))  # no line end: more than a request may hold
        except (BrokenPipeError, ConnectionResetError):
            pass  # the server closed its end while the bytes were still coming
        answers = _read_answers(sock, 1)
        assert answers == [] or answers == [{"ok": False, "error": "request too long"}]
        assert sock.recv(1) == b""  # closed
    except ConnectionResetError:
        pass
    finally:
        sock.close()
    assert app.request("ping")["ok"]  # the server goes on with other clients


def test_exit_through_the_menu_ends_the_program(app, main):
    main.menu(EXIT_ITEM)
    assert app.wait_exit() == 0


def test_quit_request_ends_the_program(app, main):
    app.quit(3)
    assert app.wait_exit() == 3
