#!/usr/bin/env bash
# Builds Tolva (installing what is missing first) and starts it; the arguments go to the program.
set -euo pipefail
TOLVA_ROOT=$(cd "$(dirname "$0")" && pwd)
source "$TOLVA_ROOT/scripts/setup.sh"
tolva_install_missing "${TOLVA_BUILD_PACKAGES[@]}"
tolva_build "$TOLVA_ROOT/build" >&2
if [ -x "$TOLVA_ROOT/build/bin/tolva" ]; then
  exec "$TOLVA_ROOT/build/bin/tolva" "$@"
fi
exec "$TOLVA_ROOT/build/bin/tolvarun" "$@"
