#!/usr/bin/env bash
# Checks that the project's C++ files are formatted with its .clang-format.
set -euo pipefail
cd "$(dirname "$0")/.."
formatter=clang-format-14
command -v "$formatter" >/dev/null || formatter=clang-format
git ls-files '*.cpp' '*.h' | xargs "$formatter" --dry-run -Werror
