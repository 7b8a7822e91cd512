#!/usr/bin/env bash
# The window with many results: a search that lists 30,000 lines, timed from the click on Go to
# the painted results box (windowbench), against tolvarun's own time for the same search (the
# whole process, its lines to a file). On Linux the Qt window under the offscreen platform; with
# a Windows build and Wine, the Win32 window (Wine's EDIT control) on a private X display against
# tolvarun.exe under the same Wine. A measurement, never a test: it prints figures, no verdict
# but the ratio against its target.
#   bench/window.sh [BUILD [RUNS]]     BUILD: the Linux build (default build/); RUNS: default 11
# TOLVA_WINDOWS_BUILD names the Windows build (default build-win/); TOLVA_LINES the line count.
set -euo pipefail
TOLVA_ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$TOLVA_ROOT/scripts/options-file.sh"
build=$(cd "${1:-$TOLVA_ROOT/build}" && pwd)
runs=${2:-11}
winbuild=${TOLVA_WINDOWS_BUILD:-$TOLVA_ROOT/build-win}
lines=${TOLVA_LINES:-30000}

here=$(mktemp -d "${TMPDIR:-/tmp}/tolva-window-bench.XXXXXX")
cleanup() { rm -rf "$here"; }
trap cleanup EXIT

awk -v n="$lines" 'BEGIN { for (i = 1; i <= n; i++)
  printf "%05d the needle in a line of the haystack with some words after it\r\n", i }' \
  >"$here/many.txt"
# The window's defaults: line numbers on, file names where a file matches, results to the window.
tolva_options_file "$here/many.tlv" DisplayLineNumbers=True Target=needle -- "$here/many.txt"

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# wall_ms RUNS OUT COMMAND...: the median wall time of the command in milliseconds, its output
# to the file OUT.
wall_ms() {
  local n=$1 out=$2 r start end
  shift 2
  "$@" >"$out" 2>&1 || true  # warm-up
  for ((r = 0; r < n; r++)); do
    start=$EPOCHREALTIME
    "$@" >"$out" 2>&1 || true
    end=$EPOCHREALTIME
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f\n", (b - a) * 1000 }'
  done | median
}
field() { sed -n "s/^$1 *\([0-9.]*\) ms.*/\1/p"; }

echo "window benchmark: $lines result lines, $runs runs, load $(cut -d' ' -f1-3 /proc/loadavg)"
# report NAME WINDOW-OUTPUT TOLVARUN-MS TOLVARUN-NULL-MS
report() {
  local click alone
  click=$(field "click to paint" <<<"$2")
  alone=$(field "the run alone" <<<"$2")
  awk -v n="$1" -v c="$click" -v a="$alone" -v t="$3" -v z="$4" 'BEGIN {
    printf "%-6s click to paint %7.1f ms | tolvarun to a file %7.1f ms (ratio %5.2f, target <= 2)", n, c, t, c / t
    printf " | to /dev/null %7.1f ms (%5.2f) | the box beyond the run %7.1f ms\n", z, c / z, c - a }'
}

if [ -x "$build/bin/windowbench" ]; then
  win=$(QT_QPA_PLATFORM=offscreen "$build/bin/windowbench" needle "$here/many.txt" "$runs" 2>/dev/null)
  run=$(wall_ms "$runs" "$here/out.txt" "$build/bin/tolvarun" "$here/many.tlv")
  null=$(wall_ms "$runs" /dev/null "$build/bin/tolvarun" "$here/many.tlv")
  report Linux "$win" "$run" "$null"
else
  echo "Linux: no $build/bin/windowbench (a build with the Qt window)"
fi

WINE=/usr/lib/wine/wine64
if [ -f "$winbuild/bin/windowbench.exe" ] && [ -x "$WINE" ]; then
  source "$TOLVA_ROOT/scripts/wine-window.sh"
  trap 'wine_window_cleanup; cleanup' EXIT
  wine_window_setup >/dev/null
  winfile=$(windows_path "$here/many.txt")
  tolva_options_file "$here/many-win.tlv" DisplayLineNumbers=True Target=needle -- "$winfile"
  # The Wine side is slow: fewer runs.
  wruns=$(((runs + 2) / 3))
  win=$("$WINE" "$winbuild/bin/windowbench.exe" needle "$winfile" "$wruns" 2>/dev/null | tr -d '\r')
  tlv=$(windows_path "$here/many-win.tlv")
  run=$(wall_ms "$wruns" "$here/out.txt" "$WINE" "$winbuild/bin/tolvarun.exe" "$tlv")
  null=$(wall_ms "$wruns" /dev/null "$WINE" "$winbuild/bin/tolvarun.exe" "$tlv")
  report Wine "$win" "$run" "$null"
else
  echo "Wine: no $winbuild/bin/windowbench.exe or no Wine"
fi
