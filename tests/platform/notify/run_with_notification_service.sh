#!/bin/sh
# Runs a command on a private session bus (start it with dbus-run-session)
# beside python3-dbusmock's notification daemon, whose log of every Notify
# call is named to the command in NOTIFY_LOG.
set -e
log=$(mktemp)
/usr/bin/python3 -m dbusmock --session --template notification_daemon >"$log" 2>&1 &
mock=$!
stop() { kill $mock 2>/dev/null || true; wait $mock 2>/dev/null || true; rm -f "$log"; }
i=0
until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.Notifications 2>/dev/null | grep -q true; do
  i=$((i + 1))
  [ $i -lt 200 ] || { echo "the notification service did not start" >&2; cat "$log" >&2; stop; exit 1; }
  sleep 0.05
done
status=0
NOTIFY_LOG="$log" "$@" || status=$?
stop
exit $status
