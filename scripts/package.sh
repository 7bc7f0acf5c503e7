#!/usr/bin/env bash
# Builds both programs and makes their Debian package with CPack:
# out/vantrel_<version>_<architecture>.deb, installed with
#   sudo apt install ./out/vantrel_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build="${BUILD_DIR:-build}"
cmake --preset default >/dev/null
# Only what the package holds, not the tests.
cmake --build "$build" --target package_contents -j"$(nproc)"
cpack --config "$build/CPackConfig.cmake" -B out/package-work
mkdir -p out
mv -f out/package-work/vantrel_*.deb out/
rm -rf out/package-work
ls out/vantrel_*.deb
