#!/usr/bin/env bash
# Builds the wire-message fuzz target with clang (libFuzzer, ASan, UBSan) and
# runs it for a bounded time; exits non-zero when it finds a crash.
#   scripts/fuzz.sh [seconds]     default 60
# The build goes to $FUZZ_BUILD_DIR (default build-fuzz); crash inputs are
# written there as crash-*.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
case "$seconds" in '' | *[!0-9]*) echo "usage: $0 [seconds]" >&2; exit 2 ;; esac
dir="${FUZZ_BUILD_DIR:-build-fuzz}"

cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVANTREL_FUZZ=ON >/dev/null
cmake --build "$dir" --target fuzz_wire_message -j2

corpus="$dir/corpus/wire_message"
mkdir -p "$corpus"
cp -n tests/fuzz/corpus/wire_message/* "$corpus"/
"$dir/tests/fuzz/fuzz_wire_message" -max_total_time="$seconds" -max_len=16384 \
  -artifact_prefix="$dir/" -print_final_stats=1 "$corpus"
