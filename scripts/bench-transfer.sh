#!/usr/bin/env bash
# Builds the file-connection benchmark and the chat program (Release,
# build-bench) and prints, inside network namespaces whose loopback has the
# host's MTU and an MTU of 1500 (as on an Ethernet link):
# the engine's loops, a minimal stop-and-wait program, raw TCP, and two real
# copies of the chat program sending a file to each other; then the same over
# the link emulator (tools/link_emulator: 25 ms each way, 100 Mbit/s), where
# the two copies and the engine send --long-mib MiB (default 100) and the
# stop-and-wait loop 2 MiB (it needs a round trip per chunk).
# Figures only; nothing is asserted about speed.
#   scripts/bench-transfer.sh [--mib N] [--runs N] [--long-mib N] [--long-runs N]
# BENCH_BUILD_DIR chooses another build directory (default: build-bench);
# VANTREL names a chat program already built instead of building one.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
build="${BENCH_BUILD_DIR:-$root/build-bench}"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
targets="bench_transfer link_emulator"
[ -n "${VANTREL:-}" ] || targets="$targets vantrel"
cmake --build "$build" --target $targets -j2 >/dev/null
bench="$build/tools/bench_transfer/bench_transfer"
vantrel="${VANTREL:-$build/chat/vantrel}"
emulator="$build/tools/link_emulator/link_emulator"
programs="$root/tests/bench/bench_transfer_programs.py"
long_mib=100
long_runs=1
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --long-mib) long_mib="$2"; shift 2 ;;
    --long-runs) long_runs="$2"; shift 2 ;;
    *) args+=("$1"); shift ;;
  esac
done
set -- "${args[@]+"${args[@]}"}"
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

echo "== network namespace, loopback MTU 1500, through the link emulator: 25 ms each way, 100 Mbit/s"
in_netns 1500 "$bench" --mib "$long_mib" --runs "$long_runs" --delay-ms 25 --rate-mbit 100 --sw-mib 2
in_netns 1500 /usr/bin/python3 "$programs" --vantrel "$vantrel" --mib "$long_mib" --runs "$long_runs" \
  --link-emulator "$emulator" --delay-ms 25 --rate-mbit 100
