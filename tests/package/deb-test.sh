#!/usr/bin/env bash
# Makes the .deb from the build named by the first argument and checks it with lintian, unpacks it
# into a scratch root the way dpkg places it, and runs the unpacked programs through their links
# in usr/bin: tolvarun on a saved search (exact bytes), and tolva up to its window on a private X
# display (its pictures are found beside it; without them it reports an error, which this test
# also sees). As root it then installs the package with apt-get, runs it from PATH, finds its
# manual pages and removes it again, leaving nothing behind.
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
./usr/share/doc/tolva/changelog.gz
./usr/share/doc/tolva/copyright
./usr/share/icons/hicolor/scalable/apps/tolva.svg
./usr/share/lintian/overrides/tolva
./usr/share/man/man1/tolva.1.gz
./usr/share/man/man1/tolvarun.1.gz
./usr/share/metainfo/org.example.tolva.metainfo.xml
./usr/share/mime/packages/tolva.xml'
files=$(dpkg-deb -c "$deb" | grep -v '^d' | sed 's/^\([^ ]* *\)\{5\}//' | LC_ALL=C sort)
[ "$files" = "$expected_files" ] || fail "the package holds:"$'\n'"$files"

# Debian's checker at its pedantic level finds no error and no warning.
if command -v lintian >/dev/null; then
  lintian --pedantic --fail-on error,warning --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 ||
    fail "lintian:"$'\n'"$(grep -v 'root privileges' "$work/lintian.log")"
else
  echo "lintian is not installed: the package is not checked with it"
fi

root=$work/root
dpkg-deb -x "$deb" "$root"

# The changelog's newest entry is this version's; the programs are hardened and carry no compiler
# notes.
[ "$(gzip -dc "$root/usr/share/doc/tolva/changelog.gz" | head -n1)" = 'tolva (1.01) unstable; urgency=medium' ] ||
  fail "the changelog begins: $(gzip -dc "$root/usr/share/doc/tolva/changelog.gz" | head -n1)"
for program in tolva tolvarun; do
  binary=$root/usr/lib/tolva/$program
  readelf -h "$binary" | grep -q 'Type: *DYN' || fail "$program is not position-independent"
  readelf -d "$binary" | grep -q 'FLAGS.*BIND_NOW' || fail "$program is not bound at once (-z now)"
  readelf -lW "$binary" | grep -q GNU_RELRO || fail "$program has no read-only relocations"
  ! readelf -SW "$binary" | grep -qF ' .comment ' || fail "$program has a .comment section"
done
# The manual pages are found in the package's tree.
[ "$(MANPATH=$root/usr/share/man man -w tolvarun)" = "$root/usr/share/man/man1/tolvarun.1.gz" ] ||
  fail "man -w tolvarun in the unpacked tree: $(MANPATH=$root/usr/share/man man -w tolvarun 2>&1)"

# The desktop's pieces: valid entries, and *.tlv known as Tolva's type once the database is built.
desktop-file-validate "$root/usr/share/applications/"*.desktop || fail "desktop-file-validate"
[ "$(grep -h '^Exec=' "$root/usr/share/applications/"{tolva,tolva-window}.desktop)" = $'Exec=tolva -f %f\nExec=tolva' ] ||
  fail "the entries start: $(grep -h '^Exec=' "$root/usr/share/applications/"*.desktop)"
# The software centres' entry passes AppStream's checker with no error and no warning, names
# this version and the window's menu entry, and says which type Tolva opens.
metainfo=$root/usr/share/metainfo/org.example.tolva.metainfo.xml
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net --no-color "$metainfo" >"$work/appstream.log" 2>&1 ||
    fail "appstreamcli validate:"$'\n'"$(cat "$work/appstream.log")"
  grep -q '^W:\|^E:' "$work/appstream.log" && fail "appstreamcli validate:"$'\n'"$(cat "$work/appstream.log")"
else
  echo "appstreamcli is not installed: the metainfo file is not checked with it"
fi
for line in '<release version="1.01" date="2026-12-24"/>' \
  '<launchable type="desktop-id">tolva-window.desktop</launchable>' \
  '<mediatype>application/x-tolva-options</mediatype>'; do
  grep -qF "$line" "$metainfo" || fail "the metainfo lacks $line"
done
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
  printf 'a.txt\n0001 one needle\n0003 NEEDLE and needle\n' | cmp - out || fail "tolvarun results: $(od -c out)"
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
  "$1" >/dev/null 2>&1 &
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
seen=$(start "$root/usr/bin/tolva")
[ "$seen" = window ] || fail "the unpacked tolva did not come up cleanly: $seen"

# The same program with a picture taken away shows its error report instead.
cp -a "$root" "$work/broken"
rm "$work/broken/usr/lib/tolva/clear.gif"
seen=$(start "$work/broken/usr/bin/tolva")
[ "$seen" = oops ] || fail "tolva without its pictures: $seen"

echo "The .deb holds its files, and its tolva and tolvarun run unpacked"

# Installed for real where the test may (as root, with apt-get, and only where no tolva is
# installed already, which the test would otherwise take away): tolva starts from PATH, its
# manual pages are found, and removing the package leaves nothing of it behind. One test run at
# a time installs, so that two runs on one machine do not take the package from each other.
if [ "$(id -u)" -ne 0 ] || ! command -v apt-get >/dev/null; then
  echo "Not root: the package was unpacked, not installed"
  exit 0
fi
exec 9>/var/lock/tolva-package-test.lock
flock -w 240 9 || fail "another test run holds /var/lock/tolva-package-test.lock"
if dpkg-query -W -f='${Status}' tolva 2>/dev/null | grep -q 'install ok installed'; then
  echo "A tolva package is installed on this machine already: the package was not installed"
  exit 0
fi
# apt's download user must be able to read the file.
chmod 755 "$work"
mkdir -m 755 "$work/apt"
cp "$deb" "$work/apt/"
installed=$work/apt/$(basename "$deb")
chmod 644 "$installed"
remove() {
  DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq -o DPkg::Lock::Timeout=120 tolva \
    >"$work/purge.log" 2>&1
}
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
  -o DPkg::Lock::Timeout=120 "$installed" >"$work/install.log" 2>&1 ||
  { remove || true; fail "apt-get install:"$'\n'"$(cat "$work/install.log")"; }
trap 'remove || true; cleanup' EXIT
(
  PATH=/usr/bin:/bin
  [ "$(command -v tolva)" = /usr/bin/tolva ] || fail "tolva on PATH: $(command -v tolva)"
  [ "$(command -v tolvarun)" = /usr/bin/tolvarun ] || fail "tolvarun on PATH: $(command -v tolvarun)"
  seen=$(start tolva)
  [ "$seen" = window ] || fail "the installed tolva did not come up cleanly: $seen"
  cd "$work/search"
  tolvarun find.tlv >out 2>err || fail "the installed tolvarun: $(cat err)"
  printf 'a.txt\n0001 one needle\n0003 NEEDLE and needle\n' | cmp - out || fail "installed tolvarun results: $(od -c out)"
  [ "$(man -w tolvarun)" = /usr/share/man/man1/tolvarun.1.gz ] || fail "man -w tolvarun: $(man -w tolvarun 2>&1)"
  [ "$(man -w tolva)" = /usr/share/man/man1/tolva.1.gz ] || fail "man -w tolva: $(man -w tolva 2>&1)"
  if command -v update-mime-database >/dev/null; then
    grep -qxF 'application/x-tolva-options:*.tlv' /usr/share/mime/globs || fail "the installed type is not in the MIME database"
  fi
)
remove || fail "apt-get purge:"$'\n'"$(cat "$work/purge.log")"
trap cleanup EXIT
! dpkg-query -W -f='${Status}' tolva 2>/dev/null | grep -q 'install ok installed' ||
  fail "tolva is still known to dpkg: $(dpkg-query -W -f='${Status}' tolva)"
left=
while read -r path; do
  path=/${path#./}
  path=${path%% -> *}
  [ -e "$path" ] || [ -L "$path" ] && left+="$path"$'\n'
done < <(dpkg-deb -c "$deb" | grep -v '^d' | sed 's/^\([^ ]* *\)\{5\}//')
for dir in /usr/lib/tolva /usr/share/doc/tolva; do
  [ -e "$dir" ] && left+="$dir"$'\n'
done
if [ -f /usr/share/mime/globs ] && grep -qF 'x-tolva-options' /usr/share/mime/globs; then
  left+="the type in /usr/share/mime/globs"$'\n'
fi
[ -z "$left" ] || fail "removing the package left behind:"$'\n'"$left"
echo "The .deb installs with apt-get: tolva starts from PATH, man finds its pages, and it is removed without a trace"
