# SPDX-License-Identifier: MIT
"""Figures of the mail checker's preview (printed, never judged): the query of
a 500-message mailbox (STAT, 500 x "LIST n", 500 x "TOP n 0"), from the
"Query mail" button to the full list, beside a plain Python poplib script
issuing the same commands one by one against the same Dovecot in the same
run, over plain POP3 and over STLS. Dovecot offers PIPELINING, so the preview
sends the commands of 32 messages at a time. Run through
scripts/bench-preview.sh."""

import argparse
import os
import poplib
import shutil
import ssl
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e", "mailcheck"))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
from automation import App, wait_until  # noqa: E402
from conftest import Checker, Dovecot, TEST_PASSWORD, ThrowawayCa, fill_mailbox, ids, write_profile  # noqa: E402

MESSAGES = 500
ROUNDS = 5


def poplib_query(port, messages, cafile=None):
    start = time.monotonic()
    pop = poplib.POP3("localhost", port, timeout=10)
    if cafile:
        pop.stls(context=ssl.create_default_context(cafile=cafile))
    pop.user("ann")
    pop.pass_(TEST_PASSWORD)
    count = pop.stat()[0]
    for i in range(1, min(count, messages) + 1):
        pop.list(i)
        pop.top(i, 0)
    pop.quit()
    return time.monotonic() - start


def measure(root, binary, label, server, messages, rounds, cafile=None):
    fill_mailbox(server, "ann", messages)
    folder = os.path.join(root, label)
    os.makedirs(folder)
    write_profile(folder, MailServer="localhost:%d" % server.port, UserName="ann", Password=TEST_PASSWORD,
                  QueryOnPreviewOpen=0)
    env = {"XDG_CONFIG_HOME": os.path.join(folder, "config"), "XDG_RUNTIME_DIR": os.path.join(root, "runtime")}
    if cafile:
        env["SSL_CERT_FILE"] = cafile
    app = App.start([binary], cwd=folder, env=env)
    try:
        checker = Checker(app, folder)
        checker.menu(ids.CmdPreview)
        preview = app.wait_window(dialog=ids.PreviewWindowId, kind="frame")
        poplib_query(server.port, messages, cafile)  # warms Dovecot's index
        ours, theirs = [], []
        for _ in range(rounds):
            theirs.append(poplib_query(server.port, messages, cafile))
            start_time = time.monotonic()
            preview.click(ids.PreviewQuery)
            wait_until(lambda: not preview.enabled(ids.PreviewQuery), 10, "the query's start")
            wait_until(lambda: preview.enabled(ids.PreviewQuery), 120, "the query's end")
            ours.append(time.monotonic() - start_time)
            assert len(preview.list_items(ids.PreviewFromList)["items"]) == messages
    finally:
        app.kill()
    print("Preview query of %d messages (STAT + %d x LIST n + %d x TOP n 0), %s, %d rounds:" %
          (messages, messages, messages, label, rounds))
    print("  courlet (Query mail to the full list): median %.3f s  (min %.3f, max %.3f)" %
          (statistics.median(ours), min(ours), max(ours)))
    print("  Python poplib, same commands:        median %.3f s  (min %.3f, max %.3f)" %
          (statistics.median(theirs), min(theirs), max(theirs)))
    print("  ratio courlet / poplib: %.2f" % (statistics.median(ours) / statistics.median(theirs)))


def main(binary, messages=MESSAGES, rounds=ROUNDS):
    root = tempfile.mkdtemp(prefix="courlet-preview-bench-")
    os.chmod(root, 0o755)
    os.makedirs(os.path.join(root, "runtime"), mode=0o700)
    ca = ThrowawayCa(root)
    plain = Dovecot(root).start()
    tls = Dovecot(root, ca=ca).start()
    try:
        measure(root, binary, "plain POP3", plain, messages, rounds)
        measure(root, binary, "STLS", tls, messages, rounds, ca.cert)
    finally:
        plain.stop()
        tls.stop()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("courlet")
    parser.add_argument("--messages", type=int, default=MESSAGES)
    parser.add_argument("--rounds", type=int, default=ROUNDS)
    args = parser.parse_args()
    main(args.courlet, args.messages, args.rounds)
