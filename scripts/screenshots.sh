#!/usr/bin/env bash
# Builds both programs and writes screenshots into out/screenshots/: the chat
# program's main window (idle, listening, connected) and its dialogs, and the
# mail checker's window in its states, its popup and its dialogs.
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
tests/e2e/chat/run_in_netns.sh /usr/bin/python3 scripts/screenshots.py "$(realpath "$build/chat/vantrel")" out/screenshots
tests/e2e/chat/run_in_netns.sh /usr/bin/python3 scripts/screenshots_courlet.py "$(realpath "$build/mailcheck/courlet")" out/screenshots
