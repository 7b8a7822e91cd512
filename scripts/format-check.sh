#!/usr/bin/env bash
# Checks that every tracked C++ source keeps the committed layout (.clang-format): lists each file
# clang-format would change, with the lines, and fails then. `clang-format -i FILE` mends one.
set -euo pipefail
TOLVA_ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$TOLVA_ROOT"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.h' '*.inc')
else
  mapfile -d '' files < <(find . \( -path './build*' -o -path ./.git \) -prune -o \
    \( -name '*.cpp' -o -name '*.h' -o -name '*.inc' \) -type f -print0)
fi
echo "Checking the layout of ${#files[@]} sources with $(clang-format --version)"
clang-format --dry-run -Werror "${files[@]}"
# Every include of the project names its folder from the source root ("engine/FileScan.h").
if bare=$(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[^/"]+"' "${files[@]}"); then
  echo "$bare"
  echo "These includes do not name their folder from the source root" >&2
  exit 1
fi
