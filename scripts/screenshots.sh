#!/usr/bin/env bash
# Builds the chat program and writes screenshots of its main window (idle,
# listening, connected) and of its dialogs into out/screenshots/.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build}"
if [ ! -f "$build/build.ninja" ]; then
  cmake --preset default >/dev/null
fi
cmake --build "$build" --target vantrel -j2
export QT_QPA_PLATFORM=offscreen
export CHAT_IDS_DIR="$(realpath "$build")/tests/e2e/chat/ids"
tests/e2e/chat/run_in_netns.sh /usr/bin/python3 scripts/screenshots.py "$(realpath "$build/chat/vantrel")" out/screenshots
