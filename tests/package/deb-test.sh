#!/usr/bin/env bash
# Makes the .deb from the build named by the first argument, unpacks it into a scratch root the
# way dpkg places it, and runs the unpacked programs through their links in usr/bin: tolvarun on a
# saved search (exact bytes), and tolva up to its window on a private X display (its pictures are
# found beside it; without them it reports an error, which this test also sees).
set -euo pipefail
BUILD=$1
CPACK=${2:-cpack}
work=$(mktemp -d "${TMPDIR:-/tmp}/tolva-deb.XXXXXX")
xvfb=
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAILED: $*" >&2
  exit 1
}

"$CPACK" --config "$BUILD/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack"; }
deb=$work/out/tolva_1.01_amd64.deb
[ -f "$deb" ] || fail "no $deb: $(ls "$work/out")"

[ "$(dpkg-deb -f "$deb" Package Version Maintainer)" = $'Package: tolva\nVersion: 1.01\nMaintainer: Tolva Developers <tolva@example.org>' ] ||
  fail "control fields: $(dpkg-deb -f "$deb")"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6core6 libqt6gui6 libqt6widgets6 libstdc++6 libc6; do
  [[ ", $depends" == *", $lib "* ]] || fail "Depends lacks $lib: $depends"
done

expected_files='./usr/bin/tolva -> ../lib/tolva/tolva
./usr/bin/tolvarun -> ../lib/tolva/tolvarun
./usr/lib/tolva/browse.gif
./usr/lib/tolva/clear.gif
./usr/lib/tolva/search.gif
./usr/lib/tolva/tolva
./usr/lib/tolva/tolvarun
./usr/share/applications/tolva-window.desktop
./usr/share/applications/tolva.desktop
./usr/share/icons/hicolor/scalable/apps/tolva.svg
./usr/share/mime/packages/tolva.xml'
files=$(dpkg-deb -c "$deb" | grep -v '^d' | sed 's/^\([^ ]* *\)\{5\}//' | LC_ALL=C sort)
[ "$files" = "$expected_files" ] || fail "the package holds:"$'\n'"$files"

root=$work/root
dpkg-deb -x "$deb" "$root"

# The desktop's pieces: valid entries, and *.tlv known as Tolva's type once the database is built.
desktop-file-validate "$root/usr/share/applications/"*.desktop || fail "desktop-file-validate"
[ "$(grep -h '^Exec=' "$root/usr/share/applications/"{tolva,tolva-window}.desktop)" = $'Exec=tolva -f %f\nExec=tolva' ] ||
  fail "the entries start: $(grep -h '^Exec=' "$root/usr/share/applications/"*.desktop)"
update-mime-database "$root/usr/share/mime" >/dev/null 2>&1 || fail "update-mime-database"
grep -qxF 'application/x-tolva-options:*.tlv' "$root/usr/share/mime/globs" ||
  fail "the type's globs: $(cat "$root/usr/share/mime/globs")"
export HOME=$work/home TOLVA_REGISTRY_DIR=$work/home/registry TMPDIR=$work
export XDG_DATA_HOME=$work/home/data XDG_CONFIG_HOME=$work/home/config
mkdir -p "$HOME"

# tolvarun, started through its link, runs a saved search.
mkdir "$work/search"
(
  cd "$work/search"
  printf 'one needle\r\ntwo\r\nNEEDLE and needle\r\n' >a.txt
  printf 'Tolva version = 1.01\r\nFalse\r\n 1 \r\nTrue\r\nTrue\r\n\r\n 1 \r\nFalse\r\nFalse\r\n\r\nFalse\r\nTrue\r\nneedle\r\nFalse\r\na.txt\r\n' >find.tlv
  status=0
  "$root/usr/bin/tolvarun" find.tlv >out 2>err || status=$?
  [ "$status" = 0 ] || fail "tolvarun exit status $status: $(cat err)"
  printf 'a.txt\r\n0001 one needle\r\n0003 NEEDLE and needle\r\n' | cmp - out || fail "tolvarun results: $(od -c out)"
  printf '3 matches found\n' | cmp - err || fail "tolvarun messages: $(cat err)"
)

# tolva, started through its link, comes up with its window and no error report.
command -v Xvfb >/dev/null && command -v xwininfo >/dev/null || fail "needs Xvfb and xwininfo"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=:$(head -n1 "$work/display") QT_QPA_PLATFORM=xcb

# Starts tolva from a root and says what came up within ten seconds: "window" for the main
# window with no error report beside it, "oops" for an error report, "none" for nothing.
start() {
  "$1/usr/bin/tolva" >/dev/null 2>&1 &
  local pid=$! seen=none windows
  for _ in $(seq 100); do
    windows=$(xwininfo -root -tree 2>/dev/null)
    if grep -qF '"oops": ("tolva"' <<<"$windows"; then
      seen=oops
      break
    fi
    if grep -qF '"Tolva": ("tolva" "Tolva")' <<<"$windows"; then
      # A report raised while the window is set up comes within a moment.
      sleep 1
      xwininfo -root -tree | grep -qF '"oops": ("tolva"' && seen=oops || seen=window
      break
    fi
    sleep 0.1
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo "$seen"
}
seen=$(start "$root")
[ "$seen" = window ] || fail "the unpacked tolva did not come up cleanly: $seen"

# The same program with a picture taken away shows its error report instead.
cp -a "$root" "$work/broken"
rm "$work/broken/usr/lib/tolva/clear.gif"
seen=$(start "$work/broken")
[ "$seen" = oops ] || fail "tolva without its pictures: $seen"

echo "The .deb holds its files, and its tolva and tolvarun run unpacked"
