#!/usr/bin/env bash
# Installs what is needed, builds everything and starts a program:
#   scripts/run.sh [vantrel|courlet] [ARGS...]    (vantrel when none is named)
set -euo pipefail
cd "$(dirname "$0")/.."
program=vantrel
case "${1:-}" in
  vantrel|courlet) program="$1"; shift ;;
esac
scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j"$(nproc)"
case "$program" in
  vantrel) exec build/chat/vantrel "$@" ;;
  courlet) exec build/mailcheck/courlet "$@" ;;
esac
