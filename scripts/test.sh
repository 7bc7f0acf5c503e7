#!/usr/bin/env bash
# Installs what building and the tests need, builds everything and runs every test.
#   scripts/test.sh            the normal build
#   scripts/test.sh asan|tsan  the same tests under a sanitizer build
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
scripts/install-deps.sh
scripts/install-test-deps.sh
scripts/check-format.sh
cmake --preset "$preset" -DVANTREL_WERROR=ON >/dev/null
cmake --build --preset "$preset" -j"$(nproc)"
ctest --preset "$preset" -j2
