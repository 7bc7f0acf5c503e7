#!/usr/bin/env bash
# Builds both programs and writes screenshots into out/screenshots/ (and, at
# twice the scale, into out/screenshots/2x/): the chat program's main window
# (idle, listening, connected) and its dialogs, and the mail checker's window
# in its states, its popup and its dialogs.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build}"
if [ ! -f "$build/build.ninja" ]; then
  cmake --preset default >/dev/null
fi
cmake --build "$build" --target vantrel courlet -j2
export QT_QPA_PLATFORM=offscreen
# The tests' helpers read the program's ids from the file the build writes.
export CHAT_IDS_DIR="$(realpath "$build")/tests/e2e/chat/ids"
export COURLET_IDS_DIR="$(realpath "$build")/tests/e2e/mailcheck/ids"
# Once at scale 1 (out/screenshots/) and once at scale 2 (out/screenshots/2x/),
# as on a high-resolution screen. The offscreen screen is 800x600 pixels unless
# told otherwise; at scale 2 it is given the pixels of a 2560x1600 display, so
# that it holds at least as much as the scale-1 one and windows are not squeezed.
mkdir -p out/screenshots
screen2x="$(realpath out/screenshots)/offscreen-2x.json"
cat >"$screen2x" <<'JSON'
{"screens": [{"name": "HiDpi", "x": 0, "y": 0, "width": 2560, "height": 1600, "logicalDpi": 96,
              "logicalBaseDpi": 96, "dpr": 1}]}
JSON
for scale in 1 2; do
  out=out/screenshots
  QT_QPA_PLATFORM=offscreen
  if [ "$scale" != 1 ]; then
    out="out/screenshots/${scale}x"
    QT_QPA_PLATFORM="offscreen:configfile=$screen2x"
  fi
  export QT_SCALE_FACTOR="$scale" QT_QPA_PLATFORM
  tests/e2e/chat/run_in_netns.sh /usr/bin/python3 scripts/screenshots.py "$(realpath "$build/chat/vantrel")" "$out"
  tests/e2e/chat/run_in_netns.sh /usr/bin/python3 scripts/screenshots_courlet.py \
    "$(realpath "$build/mailcheck/courlet")" "$out"
done
