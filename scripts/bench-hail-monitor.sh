#!/usr/bin/env bash
# Builds the chat program and the timed monitor check (Release, build-bench)
# and prints, inside a network namespace with only the loopback interface:
# the CPU time of a copy with the monitor on over 60 s idle (and off), and
# one check of a 500-message mailbox beside a Python poplib script issuing
# the same commands to the same Dovecot. Needs root (Dovecot). Figures only.
#   scripts/bench-hail-monitor.sh [--idle-seconds N] [--runs N]
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
build="${BENCH_BUILD_DIR:-$root/build-bench}"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" --target vantrel bench_hail_check -j2 >/dev/null
export QT_QPA_PLATFORM=offscreen
unshare -n sh -c 'ip link set lo up && exec "$@"' sh /usr/bin/python3 "$root/tests/bench/bench_hail_monitor.py" \
  --vantrel "$build/chat/vantrel" --check "$build/tools/bench_hail_check/bench_hail_check" "$@"
