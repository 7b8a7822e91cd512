#!/usr/bin/env bash
# Builds the Windows programs with the MinGW-w64 cross compiler and runs their tests under Wine,
# in a fresh Wine prefix that is removed afterwards. test.sh runs it after the Linux tests; the
# Linux build's directory (for the comparison of tolvarun's results) is the first argument.
set -euo pipefail
TOLVA_ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$TOLVA_ROOT/scripts/setup.sh"
tolva_install_missing "${TOLVA_WINDOWS_PACKAGES[@]}"

LINUX_BUILD=${1:-$TOLVA_ROOT/build}
WIN_BUILD=${TOLVA_WINDOWS_BUILD:-$TOLVA_ROOT/build-win}
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver

tolva_build "$WIN_BUILD" -DCMAKE_TOOLCHAIN_FILE="$TOLVA_ROOT/cmake/mingw-w64-x86_64.cmake" \
  -DTOLVA_BUILD_UI=OFF

WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/tolva-wine.XXXXXX")
export WINEPREFIX WINEDEBUG=-all
# No Mono or Gecko: nothing here needs them, and their installers would ask.
export WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  "$WINESERVER" -k >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT

echo "Preparing a Wine prefix in $WINEPREFIX"
"$WINE" wineboot -i >/dev/null 2>&1
"$WINESERVER" -w

echo "Running the Windows tests under Wine"
ctest --test-dir "$WIN_BUILD" --output-on-failure -j "$(nproc)"
