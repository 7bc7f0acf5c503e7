# SPDX-License-Identifier: MIT
"""Drives a program of ours through its automation interface.

The program serves its windows on a Unix socket when the environment variable
AUTOMATION_SOCKET names a path; requests and answers are one JSON object per
line. Texts are 8-bit characters: each character of a Python string here is
one byte (ISO 8859-1) on the program's side.

    with App.start([binary]) as app:
        main = app.wait_window(dialog=256)
        main.type(1001, "hello\\n")
        main.wait_text(1000, lambda t: "hello" in t)
        box = app.wait_box()
        assert box.text == "..."
        box.answer("ok")

Every wait polls with a time-out and raises AutomationTimeout with what it
last saw; nothing sleeps blindly. Leaving the `with` block always ends the
process.
"""

import json
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time

DEFAULT_TIMEOUT = 10.0
POLL_INTERVAL = 0.02

_RESULTS = {"ok": 1, "cancel": 2, "yes": 6, "no": 7}


class AutomationError(Exception):
    """The program refused a request or went away."""


class AutomationTimeout(AutomationError):
    """A wait ran out of time."""


def wait_until(check, timeout=DEFAULT_TIMEOUT, what="condition"):
    """Calls check() until it returns something true; returns that value."""
    deadline = time.monotonic() + timeout
    last = None
    while True:
        last = check()
        if last:
            return last
        if time.monotonic() > deadline:
            raise AutomationTimeout(f"timed out after {timeout}s waiting for {what}")
        time.sleep(POLL_INTERVAL)


def end_all(apps, show_output=False):
    """Ends every program (politely first) and returns the outputs that hold a
    sanitizer report; show_output prints each program's output (pytest shows
    it with a failing test)."""
    reports = []
    for app in apps:
        if app.process.poll() is None:
            app.process.terminate()
            try:
                app.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                pass
        output = app.output()
        app.kill()
        if show_output and output:
            print(output)
        if "Sanitizer" in output or "runtime error:" in output:
            reports.append(output)
    return reports


def _mods(mods):
    if isinstance(mods, str):
        mods = (mods,)
    return list(mods or ())


class App:
    """One running program and its automation connection."""

    def __init__(self, process, socket_path, workdir):
        self.process = process
        self.socket_path = socket_path
        self._workdir = workdir
        self._sock = None
        self._reader = None
        self._next_id = 0

    # ------------------------------------------------------------ life cycle

    @classmethod
    def start(cls, argv, env=None, cwd=None, timeout=DEFAULT_TIMEOUT):
        """Starts argv with a private automation socket and waits until it answers."""
        workdir = tempfile.mkdtemp(prefix="automation-")  # mode 0700: nobody else reaches the socket
        socket_path = os.path.join(workdir, "socket")
        full_env = dict(os.environ)
        full_env.setdefault("QT_QPA_PLATFORM", "offscreen")
        if env:
            full_env.update(env)
        full_env["AUTOMATION_SOCKET"] = socket_path
        log = open(os.path.join(workdir, "output.log"), "wb")
        try:
            process = subprocess.Popen(list(argv), env=full_env, cwd=cwd, stdout=log, stderr=subprocess.STDOUT)
        except Exception:
            log.close()
            shutil.rmtree(workdir, ignore_errors=True)
            raise
        log.close()
        app = cls(process, socket_path, workdir)
        try:
            wait_until(app._try_connect, timeout, "the automation socket")
        except Exception:
            output = app.output()
            app.kill()
            raise AutomationError(f"{argv[0]} did not open its automation socket; output:\n{output}")
        return app

    def _try_connect(self):
        if self.process.poll() is not None:
            raise AutomationError(f"the program ended with {self.process.returncode} before it answered")
        if not os.path.exists(self.socket_path):
            return False
        sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            sock.connect(self.socket_path)
        except OSError:
            sock.close()
            return False
        self._sock = sock
        self._reader = sock.makefile("rb")
        return True

    def output(self):
        """What the program wrote to stdout and stderr so far."""
        try:
            with open(os.path.join(self._workdir, "output.log"), "rb") as f:
                return f.read().decode("utf-8", "replace")
        except OSError:
            return ""

    def running(self):
        return self.process.poll() is None

    def wait_exit(self, timeout=DEFAULT_TIMEOUT):
        """Waits for the program to end by itself; returns its exit code."""
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise AutomationTimeout(f"the program still runs after {timeout}s")

    def kill(self):
        """Ends the program (politely first) and cleans up. Safe to call twice."""
        if self._sock is not None:
            try:
                self._reader.close()
                self._sock.close()
            except OSError:
                pass
            self._sock = None
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        if self._workdir:
            shutil.rmtree(self._workdir, ignore_errors=True)
            self._workdir = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.kill()
        return False

    # ------------------------------------------------------------ requests

    def request(self, op, **args):
        """Sends one request; returns the answer or raises AutomationError."""
        if self._sock is None:
            raise AutomationError("not connected")
        self._next_id += 1
        message = dict(args, op=op, id=self._next_id)
        try:
            self._sock.sendall(json.dumps(message).encode("utf-8") + b"\n")
            line = self._reader.readline()
        except OSError as e:
            raise AutomationError(f"connection lost: {e}")
        if not line:
            raise AutomationError(f"the program closed the connection during '{op}'")
        answer = json.loads(line)
        if not answer.get("ok"):
            raise AutomationError(f"{op}: {answer.get('error')}")
        return answer

    def windows(self):
        """Top-level windows: dicts with hwnd, kind, dialog, title, visible, owner, client."""
        return self.request("windows")["windows"]

    def _matches(self, w, title, dialog, kind, visible):
        if title is not None and (title(w["title"]) if callable(title) else w["title"] != title):
            return False
        if dialog is not None and w["dialog"] != dialog:
            return False
        if kind is not None and w["kind"] != kind:
            return False
        if visible is not None and w["visible"] != visible:
            return False
        return True

    def find_window(self, title=None, dialog=None, kind=None, visible=None):
        """The newest matching window, or None."""
        found = [w for w in self.windows() if self._matches(w, title, dialog, kind, visible)]
        return Window(self, found[-1]) if found else None

    def win(self, dialog=None, title=None, kind=None):
        """The newest matching window; raises when there is none."""
        w = self.find_window(title=title, dialog=dialog, kind=kind)
        if w is None:
            raise AutomationError(f"no window with dialog={dialog} title={title!r} kind={kind}")
        return w

    def wait_window(self, title=None, dialog=None, kind=None, visible=True, timeout=DEFAULT_TIMEOUT):
        return wait_until(lambda: self.find_window(title, dialog, kind, visible), timeout,
                          f"a window with dialog={dialog} title={title!r} kind={kind}")

    def wait_no_window(self, title=None, dialog=None, kind=None, timeout=DEFAULT_TIMEOUT):
        wait_until(lambda: self.find_window(title, dialog, kind) is None, timeout,
                   f"no window with dialog={dialog} title={title!r} kind={kind}")

    def wait_box(self, timeout=DEFAULT_TIMEOUT, title=None):
        """The next open message box (newest first)."""
        w = wait_until(lambda: self.find_window(title=title, kind="message_box"), timeout, "a message box")
        return Box(self, w.info)

    def answer_next_box(self, answer):
        """Answers the next message box before it opens ('ok', 'cancel', 'yes', 'no')."""
        self.request("answer_box", result=answer)

    def box_log(self):
        """Every message box shown or answered in advance: dicts with title, text, result."""
        return self.request("box_log")["boxes"]

    def answer_file_dialog(self, path):
        """Answers the open file dialog, or the next one; None cancels."""
        return self.request("answer_file_dialog", path=path)

    def answer_picker(self, value):
        """Answers the open font ("size.Face") or colour ("#RRGGBB") dialog; None cancels."""
        self.request("answer_picker", value=value)

    def file_dialog(self):
        """The open file dialog as it stands: dict with folder, name and ok_label."""
        answer = self.request("file_dialog")
        return {"folder": answer["folder"], "name": answer["name"], "ok_label": answer["ok_label"]}

    def file_dialog_select(self, name):
        """Selects a file of the open file dialog's folder in its list."""
        self.request("file_dialog_select", name=name)

    def file_dialog_ok(self):
        """Presses OK of the open file dialog with its fields as they stand."""
        self.request("file_dialog_ok")

    def tones(self):
        """Tones played so far as (frequency Hz, duration ms)."""
        return [(t[0], t[1]) for t in self.request("tones")["tones"]]

    def focus(self):
        return self.request("focus")["hwnd"]

    def quit(self, code=0):
        self.request("quit", code=code)


class Window:
    """A top-level window of the program; controls are named by their ids."""

    def __init__(self, app, info):
        self.app = app
        self.info = info
        self.hwnd = info["hwnd"]
        self.kind = info["kind"]
        self.dialog = info["dialog"]
        self.client = info.get("client", 0)

    def __repr__(self):
        return f"<{self.kind} {self.hwnd} dialog={self.dialog} title={self.info.get('title')!r}>"

    def _req(self, op, control=None, **args):
        if control is not None:
            args["control"] = control
        return self.app.request(op, hwnd=self.hwnd, **args)

    @property
    def title(self):
        return self._req("text")["text"]

    def text(self, control=None):
        return self._req("text", control)["text"]

    def lines_appended(self, control):
        """Lines the multi-line control has shown as new last lines so far."""
        return self._req("lines_appended", control)["count"]

    def set_text(self, control, text):
        self._req("set_text", control, text=text)

    def wait_text(self, control, expected, timeout=DEFAULT_TIMEOUT):
        """Waits until the control's text equals expected, or expected(text) holds."""
        seen = []

        def check():
            seen[:] = [self.text(control)]
            return expected(seen[0]) if callable(expected) else seen[0] == expected

        try:
            wait_until(check, timeout, f"text of {control}")
        except AutomationTimeout as e:
            raise AutomationTimeout(f"{e}; last text {seen[0]!r}, wanted {expected!r}") from None
        return seen[0]

    def enabled(self, control=None):
        return self._req("enabled", control)["enabled"]

    def visible(self, control=None):
        return self._req("visible", control)["visible"]

    def checked(self, control):
        return self._req("checked", control)["checked"]

    def colors(self, control=None):
        """(foreground, background) as 0xRRGGBB, None where none is set."""
        answer = self._req("colors", control)
        return answer["fore"], answer["back"]

    def font(self, control=None):
        return self._req("font", control)["font"]

    def position(self, control=None):
        answer = self._req("position", control)
        return answer["x"], answer["y"], answer["cx"], answer["cy"]

    def list_items(self, control):
        """dict with items (texts), handles and selected (indexes)."""
        answer = self._req("list_items", control)
        return {"items": answer["items"], "handles": answer["handles"], "selected": answer["selected"]}

    def click(self, control, mods=()):
        self._req("click", control, mods=_mods(mods))

    def type(self, control, text, mods=()):
        """Types text into the control; "\\n" is the Enter key."""
        self._req("type", control, text=text, mods=_mods(mods))

    def select(self, control, index, select=True):
        self._req("select", control, index=index, select=select)

    def double_click(self, control, index):
        self._req("double_click", control, index=index)

    def drop_files(self, control, paths, mods=()):
        """Drops local files on the control as the user would."""
        self._req("drop_files", control, paths=list(paths), mods=_mods(mods))

    def select_text(self, control, start, end):
        """Selects characters start..end of a multi-line field."""
        self._req("select_text", control, start=start, end=end)

    def drag_out(self, control):
        """Starts dragging out of the control as the user's drag gesture would."""
        self._req("drag_out", control)

    def menu(self, item, mods=()):
        """Chooses a menu item (menu bar or a popup menu of the window) as the user would."""
        self._req("menu", item=item, mods=_mods(mods))

    def menu_item(self, item):
        """dict with enabled and checked of a menu item."""
        answer = self._req("menu_item", item=item)
        return {"enabled": answer["enabled"], "checked": answer["checked"]}

    def command(self, command):
        self._req("command", command=command)

    def close(self):
        self._req("close")

    def title_history(self):
        return self._req("title_history")["titles"]

    def color_history(self, control=None):
        """Every background colour (0xRRGGBB) set on the window or control, oldest first."""
        return self._req("color_history", control)["colors"]

    def double_click_window(self):
        """A button 1 double click on the window itself (a frame: on its client)."""
        self._req("double_click_window")

    def screenshot(self, path, control=None):
        return self._req("screenshot", control, path=path)["saved"]

    def exists(self):
        return any(w["hwnd"] == self.hwnd for w in self.app.windows())


class Box(Window):
    """An open message box."""

    def __init__(self, app, info):
        super().__init__(app, info)
        self.text = info.get("text", "")

    @property
    def title(self):
        return self.info["title"]

    def answer(self, result):
        """Presses the button of a result: 'ok', 'cancel', 'yes', 'no' or a number."""
        value = _RESULTS.get(result, result) if isinstance(result, str) else result
        self.app.request("answer_box", hwnd=self.hwnd, result=value)
