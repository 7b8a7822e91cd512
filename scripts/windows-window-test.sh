#!/usr/bin/env bash
# tolva.exe under Wine on a private X display, used through its keyboard as a user uses it: the
# main window appears titled "Tolva"; a search typed into it lists its result lines and the
# match count; the program outlives its main window while the About box is open and ends with
# its last window; without its pictures it shows the "oops" box and the fatal message and ends.
# test.sh runs it after scripts/windows-test.sh, which builds the programs; the Windows build's
# directory is the first argument.
set -euo pipefail
TOLVA_ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$TOLVA_ROOT/scripts/setup.sh"
tolva_install_missing "${TOLVA_WINDOWS_PACKAGES[@]}" "${TOLVA_TEST_PACKAGES[@]}"
source "$TOLVA_ROOT/scripts/wine-window.sh"

WIN_BUILD=${1:-$TOLVA_ROOT/build-win}
[ -f "$WIN_BUILD/bin/tolva.exe" ] || fail "no $WIN_BUILD/bin/tolva.exe: build with scripts/windows-test.sh"
wine_window_setup

mkdir -p "$work/files"
printf 'The needle is here.\r\nno match on this line\r\nneedle and needle\r\n' >"$work/files/a.txt"

echo "The window's search"
start_wine "$WIN_BUILD/bin/tolva.exe"
tolva=$started
main=$(window_id Tolva)
# The window's icon, as Wine hands it to the desktop: the project's, in 32 and 16 pixels, each
# "width height" and the colours of the lens's middle and of a clear corner.
icons=$(xprop -id "$main" -notype -f _NET_WM_ICON 32c _NET_WM_ICON | sed 's/^[^=]*=//; s/,/ /g' |
  awk '{ for (i = 1; i <= NF; i += 2 + $i * $(i + 1)) {
           w = $i; h = $(i + 1); p = i + 2
           printf "%d %d %x %x\n", w, h, $(p + int(h * 28 / 48) * w + int(w * 28 / 48)),
             $(p + int(h * 2 / 48) * w + int(w * 46 / 48)) } }')
[ "$icons" = $'32 32 ffaad7ff 0\n16 16 ffaad7ff 0' ] || fail "the window's icon is not Tolva's: $icons"
echo "The window has Tolva's icon"
search_in_window "$main" needle "$work/files/a.txt"
shown=$(probe show window Tolva 10) || fail "the probe found no main window: $(tail -n5 "$work/wine.log")"
results=$(printf 'Edit: %s\n%s\n%s\n' "$(windows_path "$work/files/a.txt")" "The needle is here." \
  "needle and needle")
grep -qxF "Static: 3 matches found" <<<"$shown" || fail "no match count in: $shown"
grep -qxF "ComboBox entry: $(windows_path "$work/files/a.txt")" <<<"$shown" ||
  fail "the file is not in the list: $shown"
[[ "$shown" == *"$results"* ]] || fail "the results box does not show the result lines: $shown"
echo "tolva.exe showed 3 result lines and \"3 matches found\""

echo "The About box outlives the main window"
keys "$main" alt+h a
about=$(window_id "About Tolva")
# What the close box sends.
probe close window Tolva >/dev/null
sleep 1
kill -0 "$tolva" 2>/dev/null || fail "closing the main window ended the program while the About box was open"
probe show window "About Tolva" 5 | grep -qxF "Edit: tolva@example.org" || fail "no About box"
keys "$about" Escape
ends "$tolva" || fail "the program did not end with its last window"
echo "The program ended when its last window closed"

echo "A missing picture"
mkdir -p "$work/nopictures"
cp "$WIN_BUILD/bin/tolva.exe" "$work/nopictures/"
start_wine "$work/nopictures/tolva.exe"
tolva=$started
oops=$(probe show dialog oops 50) || fail "no oops box within 50 s: $(tail -n5 "$work/wine.log")"
grep -qxF "Static: InitGraphics(): Error 53, File not found" <<<"$oops" || fail "no oops box: $oops"
keys "$(window_id oops)" Return
fatal=$(probe show dialog "Fatal Error" 30) || fail "no fatal message: $(tail -n5 "$work/wine.log")"
grep -qxF "Static: The program cannot continue." <<<"$fatal" || fail "no fatal message: $fatal"
keys "$(window_id "Fatal Error")" Return
ends "$tolva" || fail "the program did not end after the fatal message"
echo "Without its pictures tolva.exe said so and ended"
