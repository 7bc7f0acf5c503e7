#!/usr/bin/env bash
# Builds the file-connection benchmark and the chat program (Release,
# build-bench) and prints, inside network namespaces whose loopback has the
# host's MTU and an MTU of 1500 (as on an Ethernet link):
# the engine's loops, a minimal stop-and-wait program, raw TCP, and two real
# copies of the chat program sending a file to each other.
# Figures only; nothing is asserted about speed.
#   scripts/bench-transfer.sh [--mib N] [--runs N]
# BENCH_BUILD_DIR chooses another build directory (default: build-bench);
# VANTREL names a chat program already built instead of building one.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
build="${BENCH_BUILD_DIR:-$root/build-bench}"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
targets="bench_transfer"
[ -n "${VANTREL:-}" ] || targets="$targets vantrel"
cmake --build "$build" --target $targets -j2 >/dev/null
bench="$build/tools/bench_transfer/bench_transfer"
vantrel="${VANTREL:-$build/chat/vantrel}"
programs="$root/tests/bench/bench_transfer_programs.py"
export QT_QPA_PLATFORM=offscreen

# The two copies run in a namespace of their own with only the loopback
# interface, so they find no other address to listen on.
in_netns() {
  local mtu="$1"
  shift
  if [ "$(id -u)" -eq 0 ]; then
    unshare -n sh -c "ip link set lo mtu $mtu up && exec \"\$@\"" sh "$@"
  else
    unshare -rn sh -c "ip link set lo mtu $mtu up && exec \"\$@\"" sh "$@"
  fi
}

# Every figure comes from inside a namespace: a fresh namespace's loopback is
# slower than the host's, so figures compare only within one setting.
mtu="$(cat /sys/class/net/lo/mtu)"
echo "== network namespace, loopback MTU $mtu (as the host's)"
in_netns "$mtu" "$bench" "$@"
in_netns "$mtu" /usr/bin/python3 "$programs" --vantrel "$vantrel" "$@"

echo "== network namespace, loopback MTU 1500"
in_netns 1500 "$bench" "$@"
in_netns 1500 /usr/bin/python3 "$programs" --vantrel "$vantrel" "$@"
