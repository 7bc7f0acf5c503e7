# SPDX-License-Identifier: MIT
"""An SMTP server that answers from a script, for the ways a real server
refuses: a listener on 127.0.0.1 (connection_server.py) that runs each
connection on a thread it owns; stop() shuts every connection down and joins
every thread.

    server = ScriptedSmtpServer({"MAIL": "553 no such sender"}).start()
    ... the program talks to 127.0.0.1:server.port ...
    server.commands   -> every line the client sent, in order
    server.stop()

Replies are keyed by the command's verb (HELO, EHLO, MAIL, RCPT, DATA,
QUIT); "GREETING" is sent on connecting and "TEXT" after the message text.
A reply may hold several lines ("250-a\\r\\n250 b"); CR LF is added at the end.
A list gives the replies to the command's first, second, ... time (the last
one for every later time); None sends nothing (a server that dropped the
command).
"""
import threading

from connection_server import ConnectionServer

DEFAULT_REPLIES = {
    "GREETING": "220 scripted.test ESMTP",
    "HELO": "250 scripted.test",
    "EHLO": "250 scripted.test",
    "MAIL": "250 OK",
    "RCPT": "250 OK",
    "DATA": "354 End data with <CR><LF>.<CR><LF>",
    "TEXT": "250 Message accepted",
    "QUIT": "221 Bye",
}


class ScriptedSmtpServer:
    def __init__(self, replies=None):
        self.replies = dict(DEFAULT_REPLIES)
        self.replies.update({key: list(value) if isinstance(value, list) else value
                             for key, value in (replies or {}).items()})
        self.commands = []
        self.texts = []
        self._lock = threading.Lock()  # guards replies, commands and texts: connections run side by side
        self._server = None
        self.port = None

    def start(self):
        self._server = ConnectionServer(self._session)
        self.port = self._server.port
        return self

    def stop(self):
        if self._server is not None:
            self._server.close()
            self._server = None

    def _reply(self, key):
        with self._lock:
            reply = self.replies[key]
            if isinstance(reply, list):
                reply = reply.pop(0) if len(reply) > 1 else reply[0]
        return reply

    def _send(self, conn, key):
        reply = self._reply(key)
        if reply is None:
            return
        conn.sendall(reply.replace("\r\n", "\n").replace("\n", "\r\n").encode("latin-1") + b"\r\n")

    def _session(self, conn):
        reader = conn.makefile("rb")
        self._send(conn, "GREETING")
        while True:
            line = reader.readline()
            if not line:
                return
            command = line.decode("latin-1")
            with self._lock:
                self.commands.append(command)
                known = self.replies.keys()
            verb = command.strip().split(" ")[0].upper()
            key = verb if verb in known else None
            if key is None:
                conn.sendall(b"500 unknown command\r\n")
                continue
            self._send(conn, key)
            if verb == "QUIT":
                return
            if verb == "DATA" and str(self.replies["DATA"]).startswith("354"):
                text = b""
                while not text.endswith(b"\r\n.\r\n"):
                    chunk = reader.readline()
                    if not chunk:
                        return
                    text += chunk
                with self._lock:
                    self.texts.append(text)
                self._send(conn, "TEXT")
