#!/usr/bin/env bash
# Builds fuzz targets with clang (libFuzzer, ASan, UBSan) and runs each for a
# bounded time; exits non-zero when one finds a crash or a failed check.
#   scripts/fuzz.sh [SECONDS] [TARGET...]   default 60 seconds, every target
#   scripts/fuzz.sh --list                  the targets
# A target is a folder of tests/fuzz/corpus/ (its committed seeds) and
# tests/fuzz/fuzz_TARGET.cpp. The build goes to $FUZZ_BUILD_DIR (default
# build-fuzz), the growing corpus to $FUZZ_BUILD_DIR/corpus/TARGET, crash
# inputs to $FUZZ_BUILD_DIR/TARGET-crash-*; $FUZZ_JOBS (default 2) build jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
all=$(cd tests/fuzz/corpus && ls -d */ | tr -d /)
if [[ "${1:-}" == --list ]]; then
  echo "$all"
  exit 0
fi
seconds="${1:-60}"
case "$seconds" in '' | *[!0-9]*) echo "usage: $0 [SECONDS] [TARGET...] | --list" >&2; exit 2 ;; esac
shift || true
targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || read -r -a targets <<<"$(echo $all)"
for t in "${targets[@]}"; do
  [[ -d "tests/fuzz/corpus/$t" ]] || { echo "no fuzz target $t (see $0 --list)" >&2; exit 2; }
done
dir="${FUZZ_BUILD_DIR:-build-fuzz}"

cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVANTREL_FUZZ=ON >/dev/null
cmake --build "$dir" -j"${FUZZ_JOBS:-2}" --target "${targets[@]/#/fuzz_}"

failed=()
for t in "${targets[@]}"; do
  corpus="$dir/corpus/$t"
  mkdir -p "$corpus"
  cp -n "tests/fuzz/corpus/$t"/* "$corpus"/
  echo "== $t: $seconds s"
  # Inputs up to 16 KB; "ql.dat" is 102200 bytes.
  case "$t" in address_list) max_len=131072 ;; *) max_len=16384 ;; esac
  if ! "$dir/tests/fuzz/fuzz_$t" -max_total_time="$seconds" -max_len="$max_len" \
    -artifact_prefix="$dir/$t-" -print_final_stats=1 "$corpus" 2>&1 | tee "$dir/$t.log" |
    grep -E '^(#[0-9]+[[:space:]]+(INITED|DONE)|stat::|==[0-9]+==ERROR|SUMMARY|fuzz check failed|artifact_prefix)'; then
    :
  fi
  if grep -qE 'Test unit written|==[0-9]+==ERROR|fuzz check failed' "$dir/$t.log"; then failed+=("$t"); fi
done
if [[ ${#failed[@]} -gt 0 ]]; then
  echo "findings in: ${failed[*]} (inputs in $dir/, logs in $dir/TARGET.log)" >&2
  exit 1
fi
