#!/usr/bin/env bash
# Builds the mail checker and prints the figures of its preview: the query of a
# 500-message mailbox beside a plain Python poplib script issuing the same
# commands. Needs root (Dovecot) and runs
# in a network namespace of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build}"
if [ ! -f "$build/build.ninja" ]; then
  cmake --preset default >/dev/null
fi
cmake --build "$build" --target courlet -j2
export QT_QPA_PLATFORM=offscreen
export COURLET_IDS_DIR="$(realpath "$build")/tests/e2e/mailcheck/ids"
exec tests/e2e/chat/run_in_netns.sh /usr/bin/python3 tests/bench/bench_preview.py "$(realpath "$build/mailcheck/courlet")"
