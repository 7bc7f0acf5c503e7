#!/usr/bin/env bash
# Builds the mail checker and prints its figures: one check of a 500-message
# mailbox with hail detection beside a plain Python poplib script, and the CPU
# time of an autochecking copy over 60 seconds (COURLET_BENCH names another
# script of tests/bench to run instead). Needs root (Dovecot) and runs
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
exec tests/e2e/chat/run_in_netns.sh /usr/bin/python3 "tests/bench/${COURLET_BENCH:-bench_courlet.py}" "$(realpath "$build/mailcheck/courlet")"
