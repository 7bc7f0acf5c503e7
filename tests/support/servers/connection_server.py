# SPDX-License-Identifier: MIT
"""A listener on 127.0.0.1 (or another address of this machine) that runs
handle(conn) for each client on a thread of its own, and owns those threads:

    server = ConnectionServer(handle)        # or ConnectionServer(handle, port, host)
    ... clients connect to 127.0.0.1:server.port ...
    server.close()

close() takes no more clients, shuts down every open connection (a handler
blocked on it returns at once) and joins every thread. A handler that waits on
something else must be released before close(). An OSError in a handler ends
only that connection; the socket is closed when the handler returns.
"""
import socket
import threading


def shut_down(sock):
    """Ends both directions of sock; a socket already closed is left alone."""
    try:
        sock.shutdown(socket.SHUT_RDWR)
    except OSError:
        pass


class ConnectionServer:
    def __init__(self, handle, port=0, host="127.0.0.1"):
        self._handle = handle
        self._listener = socket.create_server((host, port))
        self.port = self._listener.getsockname()[1]
        self._lock = threading.Lock()
        self._closing = False  # guarded by _lock
        self._connections = []
        self._threads = []
        self._acceptor = threading.Thread(target=self._accept)
        self._acceptor.start()

    def close(self, timeout=30):
        with self._lock:
            self._closing = True
            connections = list(self._connections)
        shut_down(self._listener)  # wakes the blocked accept
        self._listener.close()
        for conn in connections:
            shut_down(conn)
        self._acceptor.join(timeout)
        for thread in self._threads:
            thread.join(timeout)
        stuck = [t for t in [self._acceptor] + self._threads if t.is_alive()]
        assert not stuck, "connection threads still running after close(): %r" % stuck

    def _accept(self):
        while True:
            try:
                conn, _ = self._listener.accept()
            except OSError:
                return
            with self._lock:
                if self._closing:
                    conn.close()
                    return
                thread = threading.Thread(target=self._run, args=(conn,))
                self._connections.append(conn)
                self._threads.append(thread)
                thread.start()

    def _run(self, conn):
        try:
            self._handle(conn)
        except OSError:
            pass
        finally:
            conn.close()
