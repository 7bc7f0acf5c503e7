#!/usr/bin/env bash
# Builds the chat program and the minimal Qt programs (Release, build-bench)
# and prints benchmark figures: line latency and rate between two copies on
# 127.0.0.1, start-up time and memory beside minimal Qt programs, and what a
# flood of partner lines costs the receiving window.
# Figures only; nothing is asserted about speed.
#   scripts/bench-chat.sh [options of tests/bench/bench_chat.py]
#   scripts/bench-chat.sh --flood-only [options of tests/bench/bench_partner_flood.py]
# BENCH_BUILD_DIR chooses another build directory (default: build-bench).
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
build="${BENCH_BUILD_DIR:-$root/build-bench}"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" --target vantrel bench_minimal_qt bench_minimal_window -j2 >/dev/null
export QT_QPA_PLATFORM=offscreen
flood() {
  "$root/tests/e2e/chat/run_in_netns.sh" /usr/bin/python3 "$root/tests/bench/bench_partner_flood.py" \
    --vantrel "$build/chat/vantrel" "$@"
}
if [ "${1:-}" = "--flood-only" ]; then
  shift
  flood "$@"
  exit
fi
if [ "${1:-}" != "--startup-only" ]; then
  flood
  echo
fi
exec "$root/tests/e2e/chat/run_in_netns.sh" /usr/bin/python3 "$root/tests/bench/bench_chat.py" \
  --vantrel "$build/chat/vantrel" \
  --minimal-qt "$build/tools/bench_minimal_qt/bench_minimal_qt" \
  --minimal-window "$build/tools/bench_minimal_qt/bench_minimal_window" "$@"
