#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""An SMTP server for tests (aiosmtpd), in the foreground until SIGTERM; the
controller's thread is joined before the process ends, and any thread still
running then is reported (exit status 1).

Every accepted message is saved in FOLDER as NNNN.eml (the bytes after DATA,
line ends as received, dots already removed) beside NNNN.json (envelope
sender, recipients, HELO/EHLO name, whether TLS was on, the logged-in user).
A file "ready" appears in FOLDER once the server accepts connections.

    /usr/bin/python3 smtp_server.py --port N --folder DIR
        [--cert FILE --key FILE]      offer STARTTLS
        [--implicit-tls]              TLS from the first byte (needs --cert/--key)
        [--user NAME --password PW]   offer AUTH PLAIN/LOGIN, only over TLS
        [--auth-over-plain]           offer AUTH without TLS as well
        [--refuse STEP:CODE TEXT]     answer HELO, EHLO, MAIL, RCPT, DATA (the command)
                                      or TEXT (the message after DATA) with CODE TEXT
"""
import argparse
import json
import os
import signal
import ssl
import sys
import threading

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


class RefusingSmtp(SMTP):
    """Answers the DATA command itself with a refusal when asked to."""

    def __init__(self, handler, refusals, **kwargs):
        super().__init__(handler, **kwargs)
        self.refusals = refusals

    async def smtp_DATA(self, arg):
        refusal = self.refusals.get("DATA")
        if refusal and self.envelope.rcpt_tos:
            await self.push(refusal)
            return
        await super().smtp_DATA(arg)


class RefusingController(Controller):
    def __init__(self, handler, refusals, **kwargs):
        super().__init__(handler, **kwargs)
        self.refusals = refusals

    def factory(self):
        return RefusingSmtp(self.handler, self.refusals, **self.SMTP_kwargs)


class SavingHandler:
    def __init__(self, folder, refusals):
        self.folder = folder
        self.refusals = refusals
        self.count = 0
        self.lock = threading.Lock()

    def _refusal(self, step):
        return self.refusals.get(step)

    async def handle_HELO(self, server, session, envelope, hostname):
        refusal = self._refusal("HELO")
        if refusal:
            return refusal
        session.host_name = hostname
        return "250 {}".format(server.hostname)

    async def handle_EHLO(self, server, session, envelope, hostname, responses):
        refusal = self._refusal("EHLO")
        if refusal:
            return [refusal]
        session.host_name = hostname
        return responses

    async def handle_MAIL(self, server, session, envelope, address, mail_options):
        refusal = self._refusal("MAIL")
        if refusal:
            return refusal
        envelope.mail_from = address
        envelope.mail_options.extend(mail_options)
        return "250 OK"

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        refusal = self._refusal("RCPT")
        if refusal:
            return refusal
        envelope.rcpt_tos.append(address)
        envelope.rcpt_options.extend(rcpt_options)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        refusal = self._refusal("TEXT")
        if refusal:
            return refusal
        with self.lock:
            self.count += 1
            base = os.path.join(self.folder, "%04d" % self.count)
        with open(base + ".eml.part", "wb") as f:
            f.write(envelope.original_content or b"")
        os.rename(base + ".eml.part", base + ".eml")
        info = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "helo": session.host_name,
            "tls": session.ssl is not None,
            "user": session.auth_data.login.decode() if isinstance(session.auth_data, LoginPassword) else None,
        }
        with open(base + ".json.part", "w") as f:
            json.dump(info, f)
        os.rename(base + ".json.part", base + ".json")
        return "250 Message accepted"


class Authenticator:
    def __init__(self, user, password):
        self.user = user.encode()
        self.password = password.encode()

    def __call__(self, server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword) and auth_data.login == self.user
              and auth_data.password == self.password)
        return AuthResult(success=ok, handled=False, auth_data=auth_data if ok else None)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--folder", required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--implicit-tls", action="store_true")
    parser.add_argument("--user")
    parser.add_argument("--password")
    parser.add_argument("--auth-over-plain", action="store_true")
    parser.add_argument("--refuse", action="append", default=[], metavar="STEP:CODE TEXT")
    args = parser.parse_args()

    refusals = {}
    for item in args.refuse:
        step, reply = item.split(":", 1)
        refusals[step.upper()] = reply
    os.makedirs(args.folder, exist_ok=True)

    context = None
    if args.cert:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.cert, args.key)

    kwargs = {}
    if args.user:
        kwargs["authenticator"] = Authenticator(args.user, args.password or "")
        kwargs["auth_require_tls"] = not args.auth_over_plain
    else:
        kwargs["auth_require_tls"] = False
    if args.implicit_tls:
        kwargs["ssl_context"] = context
    elif context is not None:
        kwargs["tls_context"] = context
        kwargs["require_starttls"] = False

    handler = SavingHandler(args.folder, refusals)
    controller = RefusingController(handler, refusals, hostname="127.0.0.1", port=args.port, server_hostname="localhost",
                            ready_timeout=10, **kwargs)
    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())
    # The controller's thread runs the server; it is joined however the
    # server ends.
    controller.start()
    try:
        open(os.path.join(args.folder, "ready"), "w").close()
        stop.wait()
    finally:
        controller.stop()
    stuck = [t for t in threading.enumerate() if t is not threading.main_thread()]
    if stuck:
        sys.stderr.write("threads still running after stop: %r\n" % stuck)
        sys.exit(1)


if __name__ == "__main__":
    main()
