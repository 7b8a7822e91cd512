#!/usr/bin/env bash
# Draws tolva.exe's window under Wine on a private X display into PNG files: the search tab after
# a search over a few of the project's files (line numbers on, as scripts/screenshot.sh draws the
# Linux window), the options tab and the About box. The window is used through its keyboard.
#   scripts/windows-screenshot.sh [OUTDIR]      (default: build-win/screenshots)
set -euo pipefail
TOLVA_ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$TOLVA_ROOT/scripts/setup.sh"
tolva_install_missing "${TOLVA_WINDOWS_PACKAGES[@]}" "${TOLVA_TEST_PACKAGES[@]}"
source "$TOLVA_ROOT/scripts/wine-window.sh"

WIN_BUILD=${TOLVA_WINDOWS_BUILD:-$TOLVA_ROOT/build-win}
OUT=$(realpath -m "${1:-$WIN_BUILD/screenshots}")
tolva_build "$WIN_BUILD" -DCMAKE_TOOLCHAIN_FILE="$TOLVA_ROOT/cmake/mingw-w64-x86_64.cmake" >/dev/null
mkdir -p "$OUT"
wine_window_setup

start_wine "$WIN_BUILD/bin/tolva.exe"
main=$(window_id Tolva)
# Display Line Numbers is the second control of the options tab.
keys "$main" ctrl+Tab Tab Tab space ctrl+Tab
search_in_window "$main" Tolva "$TOLVA_ROOT/README.md" "$TOLVA_ROOT/ui/frmTolva.h"
import -window "$main" "$OUT/windows-search.png"
keys "$main" ctrl+Tab
import -window "$main" "$OUT/windows-options.png"
keys "$main" alt+h a
import -window "$(window_id "About Tolva")" "$OUT/windows-about.png"
ls "$OUT"/windows-*.png
