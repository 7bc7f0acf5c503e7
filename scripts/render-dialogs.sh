#!/usr/bin/env bash
# Builds the dialog screenshot tool and renders dialogs into out/screenshots/.
#   scripts/render-dialogs.sh          every dialog
#   scripts/render-dialogs.sh 256 257  only these dialog ids
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build}"
if [ ! -f "$build/build.ninja" ] && [ ! -f "$build/Makefile" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target render_dialogs -j2
mkdir -p out/screenshots
QT_QPA_PLATFORM=offscreen "$build/tools/render/render_dialogs" out/screenshots "$@"
