#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Mail servers for tests on 127.0.0.1: Dovecot (POP3) and aiosmtpd (SMTP).

Every server runs in the foreground of a child process whose PID is kept, on
a free port, from files in a private folder; stop() ends it. Nothing of the
system's own mail set-up is used or changed. Dovecot needs root (its mail
user is uid/gid 65534).

As a module (pytest fixtures, other drivers):

    ca = ThrowawayCa(folder)                 # throwaway CA + "localhost" certificate
    pop = Dovecot(folder, ca=ca).start()     # pop.port (STLS when ca), pop.pop3s_port
    pop.deliver("ann", b"Subject: x\\r\\n\\r\\nbody\\r\\n")
    smtp = SmtpServer(folder, ca=ca, user="ann", password="pw").start()
    refusing = SmtpServer(folder, refuse=["RCPT:550 no such user"]).start()
    write_msmtprc(home, smtp)                # MSMTP run with HOME=home relays to it
    ... smtp.messages() -> [(bytes, envelope dict)]
    smtp.stop(); pop.stop()

As a program: start the standard set, run a command with their addresses in
its environment, stop them again, and exit with the command's status:

    /usr/bin/python3 mail_servers.py run -- COMMAND [ARGS...]

  MAIL_TEST_CA            the CA certificate (point SSL_CERT_FILE at it)
  MAIL_TEST_WRONG_CA      a CA that signed nothing the servers use
  MAIL_TEST_PASSWORD      the password of every test mailbox and SMTP login
  MAIL_TEST_USERS         the mailbox names, comma-separated
  MAIL_TEST_HOME          <home>/<user>/Maildir holds each mailbox
  POP3_PLAIN              host:port of a Dovecot without TLS
  POP3_STLS               host:port of a Dovecot offering STLS
  POP3_IMPLICIT_TLS       host:port of the same Dovecot's TLS-only listener
  SMTP_PLAIN              host:port of an SMTP server without TLS or AUTH
  SMTP_STARTTLS           host:port of one offering STARTTLS, and AUTH over TLS only
  SMTP_PLAIN_SPOOL, SMTP_STARTTLS_SPOOL   where each saves the messages it accepted
  SMTP_OTHER_NAME         host:port of one offering STARTTLS with a certificate
                          (from the same CA) for "mail.other.test"
The other TLS servers' certificate names "localhost" only.
"""
import glob
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PYTHON = "/usr/bin/python3"  # the system Python, which has aiosmtpd
MAIL_UID = 65534
TEST_USERS = ["ann", "bob", "cyd", "dee", "eve", "fay"]
TEST_PASSWORD = "Test-pass-4-mail"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for_port(port, process, seconds=15.0):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if process.poll() is not None:
            raise RuntimeError("server ended early with status %s" % process.returncode)
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=0.5):
                return
        except OSError:
            time.sleep(0.05)
    raise RuntimeError("server did not listen on port %d" % port)


def stop_process(process, seconds=10.0):
    if process is None or process.poll() is not None:
        return
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(seconds)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


class ThrowawayCa:
    """A throwaway certificate authority and a server certificate signed by it."""

    def __init__(self, folder, names=("localhost",)):
        self.folder = os.path.join(folder, "ca")
        os.makedirs(self.folder, exist_ok=True)
        self.cert = os.path.join(self.folder, "ca.pem")
        self.key = os.path.join(self.folder, "ca.key")
        self._openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
                      "-keyout", self.key, "-out", self.cert, "-days", "2", "-subj", "/CN=Mail test CA")
        self.server_cert, self.server_key = self.issue("server", names)

    def _openssl(self, *args):
        subprocess.run(["openssl", *args], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def issue(self, label, names):
        key = os.path.join(self.folder, label + ".key")
        csr = os.path.join(self.folder, label + ".csr")
        cert = os.path.join(self.folder, label + ".pem")
        ext = os.path.join(self.folder, label + ".ext")
        with open(ext, "w") as f:
            f.write("subjectAltName=" + ",".join("DNS:" + n for n in names) + "\n")
            f.write("extendedKeyUsage=serverAuth\n")
        self._openssl("req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout", key,
                      "-out", csr, "-subj", "/CN=" + names[0])
        self._openssl("x509", "-req", "-in", csr, "-CA", self.cert, "-CAkey", self.key, "-CAcreateserial",
                      "-out", cert, "-days", "2", "-extfile", ext)
        os.chmod(key, 0o644)  # Dovecot reads it as root; the folder is private anyway
        return cert, key


class Dovecot:
    """A private Dovecot serving POP3 for TEST_USERS (password TEST_PASSWORD).

    Without a CA: plain text only. With one: STLS on `port` and TLS from the
    first byte on `pop3s_port`.
    """

    def __init__(self, folder, ca=None, users=TEST_USERS, password=TEST_PASSWORD):
        self.folder = tempfile.mkdtemp(prefix="dovecot-", dir=folder)
        os.chmod(self.folder, 0o755)
        self.ca = ca
        self.users = list(users)
        self.password = password
        self.home = os.path.join(self.folder, "home")
        self.port = free_port()
        self.pop3s_port = free_port() if ca else None
        self.process = None

    def maildir(self, user):
        return os.path.join(self.home, user, "Maildir")

    def _write_config(self):
        base = os.path.join(self.folder, "run")
        os.makedirs(base, exist_ok=True)
        passwd = os.path.join(self.folder, "passwd")
        with open(passwd, "w") as f:
            for user in self.users:
                f.write("%s:{PLAIN}%s:%d:%d::%s/%s\n" % (user, self.password, MAIL_UID, MAIL_UID, self.home, user))
        for user in self.users:
            for sub in ("cur", "new", "tmp"):
                os.makedirs(os.path.join(self.maildir(user), sub), exist_ok=True)
        for root, dirs, files in os.walk(self.home):
            for name in dirs + files:
                os.chown(os.path.join(root, name), MAIL_UID, MAIL_UID)
        os.chown(self.home, MAIL_UID, MAIL_UID)
        lines = [
            "protocols = pop3",
            "listen = 127.0.0.1",
            "base_dir = " + base,
            "state_dir = " + os.path.join(self.folder, "state"),
            "log_path = " + os.path.join(self.folder, "dovecot.log"),
            "info_log_path = " + os.path.join(self.folder, "dovecot.log"),
            "disable_plaintext_auth = no",
            "auth_failure_delay = 0",
            "auth_mechanisms = plain login",
            "mail_location = maildir:~/Maildir",
            "first_valid_uid = %d" % MAIL_UID,
            "last_valid_uid = %d" % MAIL_UID,
            "passdb {\n  driver = passwd-file\n  args = scheme=PLAIN %s\n}" % passwd,
            "userdb {\n  driver = passwd-file\n  args = %s\n}" % passwd,
            "pop3_uidl_format = %08Xu%08Xv",
        ]
        if self.ca:
            lines += ["ssl = yes", "ssl_cert = <" + self.ca.server_cert, "ssl_key = <" + self.ca.server_key]
            listeners = ("  inet_listener pop3 {\n    port = %d\n  }\n"
                         "  inet_listener pop3s {\n    port = %d\n    ssl = yes\n  }\n" % (self.port, self.pop3s_port))
        else:
            lines += ["ssl = no"]
            listeners = "  inet_listener pop3 {\n    port = %d\n  }\n" % self.port
        lines.append("service pop3-login {\n" + listeners + "}")
        # No other protocol listens; the unused services get no ports.
        lines.append("service imap-login {\n  inet_listener imap {\n    port = 0\n  }\n"
                     "  inet_listener imaps {\n    port = 0\n  }\n}")
        config = os.path.join(self.folder, "dovecot.conf")
        with open(config, "w") as f:
            f.write("\n".join(lines) + "\n")
        return config

    def start(self):
        config = self._write_config()
        self.process = subprocess.Popen(["dovecot", "-F", "-c", config], stdout=subprocess.DEVNULL,
                                        stderr=open(os.path.join(self.folder, "stderr.log"), "w"))
        wait_for_port(self.port, self.process)
        if self.pop3s_port:
            wait_for_port(self.pop3s_port, self.process)
        return self

    def deliver(self, user, message):
        """Puts a message (bytes) into a user's mailbox, as a delivery agent would."""
        name = "%d.%d_%d.test" % (time.time(), os.getpid(), len(os.listdir(os.path.join(self.maildir(user), "new"))) +
                                  len(os.listdir(os.path.join(self.maildir(user), "cur"))))
        tmp = os.path.join(self.maildir(user), "tmp", name)
        with open(tmp, "wb") as f:
            f.write(message)
        os.chown(tmp, MAIL_UID, MAIL_UID)
        os.rename(tmp, os.path.join(self.maildir(user), "new", name))

    def log(self):
        try:
            with open(os.path.join(self.folder, "dovecot.log")) as f:
                return f.read()
        except OSError:
            return ""

    def stop(self):
        stop_process(self.process)
        self.process = None


class SmtpServer:
    """An aiosmtpd server saving what it accepts (see smtp_server.py)."""

    def __init__(self, folder, ca=None, implicit_tls=False, user=None, password=TEST_PASSWORD,
                 auth_over_plain=False, refuse=(), cert=None):
        self.folder = tempfile.mkdtemp(prefix="smtp-", dir=folder)
        self.spool = os.path.join(self.folder, "spool")
        self.port = free_port()
        args = [PYTHON, os.path.join(HERE, "smtp_server.py"), "--port", str(self.port), "--folder", self.spool]
        if cert:
            args += ["--cert", cert[0], "--key", cert[1]]
        elif ca:
            args += ["--cert", ca.server_cert, "--key", ca.server_key]
        if implicit_tls:
            args.append("--implicit-tls")
        if user:
            args += ["--user", user, "--password", password]
        if auth_over_plain:
            args.append("--auth-over-plain")
        for item in refuse:
            args += ["--refuse", item]
        self.args = args
        self.process = None
        self._stderr = None

    def start(self):
        self._stderr = open(os.path.join(self.folder, "stderr.log"), "w")
        self.process = subprocess.Popen(self.args, stdout=subprocess.DEVNULL, stderr=self._stderr)
        ready = os.path.join(self.spool, "ready")
        deadline = time.monotonic() + 15
        while not os.path.exists(ready):
            if self.process.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError("the SMTP server did not start: " + self.stderr())
            time.sleep(0.05)
        return self

    def stderr(self):
        try:
            with open(os.path.join(self.folder, "stderr.log")) as f:
                return f.read()
        except OSError:
            return ""

    def messages(self):
        """[(message bytes, envelope dict)] in the order they were accepted."""
        found = []
        for eml in sorted(glob.glob(os.path.join(self.spool, "*.eml"))):
            with open(eml, "rb") as f:
                data = f.read()
            with open(eml[:-4] + ".json") as f:
                found.append((data, json.load(f)))
        return found

    def stop(self):
        stop_process(self.process)
        self.process = None
        if self._stderr is not None:
            self._stderr.close()
            self._stderr = None


# The tests' own sendmail: msmtp takes sendmail's arguments and reads the
# message on standard input. The system's /usr/sbin/sendmail (exim4, postfix
# or msmtp-mta) is never used, so no mail server of the machine is replaced.
MSMTP = "/usr/bin/msmtp"


def write_msmtprc(home, smtp_server, sender="hail@localhost.test"):
    """Makes msmtp (MSMTP) relay to `smtp_server` for a program started with
    HOME=home. The server must not require TLS or AUTH."""
    os.makedirs(home, exist_ok=True)
    path = os.path.join(home, ".msmtprc")
    with open(path, "w") as f:
        f.write("defaults\nauth off\ntls off\n\naccount test\nhost 127.0.0.1\nport %d\nfrom %s\n"
                "\naccount default : test\n" % (smtp_server.port, sender))
    os.chmod(path, 0o600)  # msmtp refuses a configuration others can read
    return path


def run(command):
    folder = tempfile.mkdtemp(prefix="mail-servers-")
    os.chmod(folder, 0o755)
    servers = []
    try:
        ca = ThrowawayCa(folder)
        wrong_ca = ThrowawayCa(os.path.join(folder, "wrong"))
        plain_pop = Dovecot(folder)
        tls_pop = Dovecot(folder, ca=ca)
        plain_smtp = SmtpServer(folder)
        tls_smtp = SmtpServer(folder, ca=ca, user=TEST_USERS[0])
        other_name_smtp = SmtpServer(folder, cert=ca.issue("other", ["mail.other.test"]))
        for server in (plain_pop, tls_pop, plain_smtp, tls_smtp, other_name_smtp):
            servers.append(server.start())
        env = dict(os.environ)
        env.update({
            "MAIL_TEST_CA": ca.cert,
            "MAIL_TEST_WRONG_CA": wrong_ca.cert,
            "MAIL_TEST_PASSWORD": TEST_PASSWORD,
            "MAIL_TEST_USERS": ",".join(TEST_USERS),
            "POP3_PLAIN": "127.0.0.1:%d" % plain_pop.port,
            "POP3_PLAIN_HOME": plain_pop.home,
            "POP3_STLS": "localhost:%d" % tls_pop.port,
            "POP3_IMPLICIT_TLS": "localhost:%d" % tls_pop.pop3s_port,
            "POP3_TLS_HOME": tls_pop.home,
            "SMTP_PLAIN": "127.0.0.1:%d" % plain_smtp.port,
            "SMTP_PLAIN_SPOOL": plain_smtp.spool,
            "SMTP_STARTTLS": "localhost:%d" % tls_smtp.port,
            "SMTP_STARTTLS_SPOOL": tls_smtp.spool,
            "SMTP_OTHER_NAME": "localhost:%d" % other_name_smtp.port,
        })
        status = subprocess.call(command, env=env)
        if status != 0:
            for server in (plain_pop, tls_pop):
                sys.stderr.write(server.log()[-4000:])
        return status
    finally:
        # Dovecot takes a few seconds to stop: end them all at once.
        for server in servers:
            if server.process is not None and server.process.poll() is None:
                server.process.send_signal(signal.SIGTERM)
        for server in servers:
            server.stop()
        shutil.rmtree(folder, ignore_errors=True)


def main(argv):
    if len(argv) >= 3 and argv[1] == "run" and argv[2] == "--" and len(argv) > 3:
        return run(argv[3:])
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
