#!/bin/sh
# Runs a command inside a network namespace of its own with only the loopback
# interface up: the programs under test find no network card to announce and
# all their traffic stays inside. As root a plain namespace; otherwise one in a
# user namespace of our own.
set -e
if [ "$(id -u)" -eq 0 ]; then
  exec unshare -n sh -c 'ip link set lo up && exec "$@"' sh "$@"
fi
exec unshare -rn sh -c 'ip link set lo up && exec "$@"' sh "$@"
