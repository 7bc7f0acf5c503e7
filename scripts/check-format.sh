#!/usr/bin/env bash
# Checks that the project's C++ files are formatted with its .clang-format.
# Files listed in scripts/format-pending.txt are left out until the work that
# is changing them lands.
set -euo pipefail
cd "$(dirname "$0")/.."
formatter=clang-format-14
command -v "$formatter" >/dev/null || formatter=clang-format
git ls-files '*.cpp' '*.h' | grep -v -x -F -f <(grep -v '^#' scripts/format-pending.txt) |
  xargs "$formatter" --dry-run -Werror
