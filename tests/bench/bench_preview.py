# SPDX-License-Identifier: MIT
"""Figures of the mail checker's preview (printed, never judged): the query of
a 500-message mailbox (STAT, 500 x "LIST n", 500 x "TOP n 0"), from the
"Query mail" button to the full list, beside a plain Python poplib script
issuing the same commands against the same Dovecot in the same run. Run
through scripts/bench-preview.sh."""

import os
import poplib
import shutil
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e", "mailcheck"))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
from automation import App, wait_until  # noqa: E402
from conftest import Checker, Dovecot, TEST_PASSWORD, fill_mailbox, ids, write_profile  # noqa: E402

MESSAGES = 500
ROUNDS = 5


def poplib_query(port):
    start = time.monotonic()
    pop = poplib.POP3("127.0.0.1", port, timeout=10)
    pop.user("ann")
    pop.pass_(TEST_PASSWORD)
    count = pop.stat()[0]
    for i in range(1, min(count, MESSAGES) + 1):
        pop.list(i)
        pop.top(i, 0)
    pop.quit()
    return time.monotonic() - start


def main(binary):
    root = tempfile.mkdtemp(prefix="courlet-preview-bench-")
    os.chmod(root, 0o755)
    server = Dovecot(root).start()
    app = None
    try:
        fill_mailbox(server, "ann", MESSAGES)
        folder = os.path.join(root, "ann")
        os.makedirs(folder)
        os.makedirs(os.path.join(root, "runtime"), mode=0o700)
        write_profile(folder, MailServer="127.0.0.1:%d" % server.port, UserName="ann", Password=TEST_PASSWORD,
                      QueryOnPreviewOpen=0)
        app = App.start([binary], cwd=folder, env={"XDG_CONFIG_HOME": os.path.join(folder, "config"),
                                                   "XDG_RUNTIME_DIR": os.path.join(root, "runtime")})
        checker = Checker(app, folder)
        checker.menu(ids.CmdPreview)
        preview = app.wait_window(dialog=ids.PreviewWindowId, kind="frame")
        poplib_query(server.port)  # warms Dovecot's index
        ours, theirs = [], []
        for _ in range(ROUNDS):
            theirs.append(poplib_query(server.port))
            start_time = time.monotonic()
            preview.click(ids.PreviewQuery)
            wait_until(lambda: not preview.enabled(ids.PreviewQuery), 10, "the query's start")
            wait_until(lambda: preview.enabled(ids.PreviewQuery), 120, "the query's end")
            ours.append(time.monotonic() - start_time)
            assert len(preview.list_items(ids.PreviewFromList)["items"]) == MESSAGES
        print("Preview query of %d messages (STAT + %d x LIST n + %d x TOP n 0), plain POP3, %d rounds:" %
              (MESSAGES, MESSAGES, MESSAGES, ROUNDS))
        print("  courlet (Query mail to the full list): median %.3f s  (min %.3f, max %.3f)" %
              (statistics.median(ours), min(ours), max(ours)))
        print("  Python poplib, same commands:        median %.3f s  (min %.3f, max %.3f)" %
              (statistics.median(theirs), min(theirs), max(theirs)))
        print("  ratio courlet / poplib: %.2f" % (statistics.median(ours) / statistics.median(theirs)))
    finally:
        if app is not None:
            app.kill()
        server.stop()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main(sys.argv[1])
