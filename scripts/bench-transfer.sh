#!/usr/bin/env bash
# Builds the file-connection benchmark (Release, build-bench) and prints its
# figures on this machine's loopback and inside a network namespace whose
# loopback has an MTU of 1500 (as on an Ethernet link). Figures only;
# nothing is asserted about speed.
#   scripts/bench-transfer.sh [--mib N] [--runs N]
# BENCH_BUILD_DIR chooses another build directory (default: build-bench).
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
build="${BENCH_BUILD_DIR:-$root/build-bench}"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" --target bench_transfer -j2 >/dev/null
bench="$build/tools/bench_transfer/bench_transfer"

echo "== loopback as configured (MTU $(cat /sys/class/net/lo/mtu))"
"$bench" "$@"

echo "== network namespace, loopback MTU 1500"
if [ "$(id -u)" -eq 0 ]; then
  unshare -n sh -c 'ip link set lo mtu 1500 up && exec "$@"' sh "$bench" "$@"
else
  unshare -rn sh -c 'ip link set lo mtu 1500 up && exec "$@"' sh "$bench" "$@"
fi
