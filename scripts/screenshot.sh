#!/usr/bin/env bash
# Draws the main window's two tabs, a finished search over a few of the project's files, the
# About box and the tree browser over the project's ui folder into PNG files under Qt's offscreen
# platform (no display needed).
#   scripts/screenshot.sh [OUTDIR]      (default: build/screenshots)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${TOLVA_BUILD_DIR:-$ROOT/build}
OUT=${1:-$BUILD/screenshots}
cmake -S "$ROOT" -B "$BUILD" >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target tolvashot >/dev/null
cd "$ROOT"
QT_QPA_PLATFORM=offscreen "$BUILD/bin/tolvashot" "$OUT" --tree ui "Tolva" README.md ui/frmTolva.h
