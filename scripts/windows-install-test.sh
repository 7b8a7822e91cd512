#!/usr/bin/env bash
# The Windows installer's round trip under Wine, in a fresh Wine prefix on a private X display:
# install the package silently (which registers the .tlv association), register it again with
# the installed tolva.exe -o, open
# an options file in a folder with a blank, named with a character outside the ANSI code page,
# through the shell as a double-click does, run the installed tolvarun.exe,
# replace the package with a newer one, uninstall; install once more and uninstall after another
# copy of tolva.exe took the association. test.sh runs it after scripts/windows-test.sh,
# which builds the package; the Windows build's directory is the first argument.
set -euo pipefail
TOLVA_ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$TOLVA_ROOT/scripts/setup.sh"
source "$TOLVA_ROOT/scripts/options-file.sh"
tolva_install_missing "${TOLVA_WINDOWS_PACKAGES[@]}" "${TOLVA_TEST_PACKAGES[@]}"

WIN_BUILD=${1:-$TOLVA_ROOT/build-win}
MSI=$WIN_BUILD/Tolva-1.01-x64.msi
PROBE=$WIN_BUILD/bin/tolva_window_probe.exe
source "$TOLVA_ROOT/scripts/wine-window.sh"

[ -f "$MSI" ] && [ -f "$PROBE" ] || fail "no $MSI or $PROBE: build with scripts/windows-test.sh"
window=0
[ -f "$WIN_BUILD/bin/tolva.exe" ] && window=1

# A fresh Wine prefix on a private X display, removed when the test ends.
wine_window_setup

wine() { timeout 120 "$WINE" "$@"; }
probe() { wine "$PROBE" "$@" | tr -d '\r'; }
drive_c=$WINEPREFIX/drive_c
installed=$drive_c/"Program Files/Tolva"
programs=("$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs"
  "$drive_c/users/$(id -un)/AppData/Roaming/Microsoft/Windows/Start Menu/Programs")

# The entries of the installed programs' list that are Tolva's: "name|maker|version" each.
arp_entries() {
  wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s | tr -d '\r' |
    awk 'function value() { v = $0; sub(/^ *[^ ]+ +REG_SZ +/, "", v); return v }
         function entry() { if (name == "Tolva") print name "|" maker "|" version }
         /^HKEY_/ { entry(); name = maker = version = "" }
         $1 == "DisplayName" { name = value() }
         $1 == "Publisher" { maker = value() }
         $1 == "DisplayVersion" { version = value() }
         END { entry() }'
}
# The products registered for the machine, and those registered for this user alone.
products() {
  wine reg query "$1" /s 2>/dev/null | tr -d '\r' | grep -E '^ +ProductName +REG_SZ' |
    sed 's/^ *ProductName *REG_SZ *//'
  return 0
}
machine_products() { products 'HKCR\Installer\Products'; }
user_products() { products 'HKCU\Software\Microsoft\Installer\Products'; }
# One value of Tolva's entry in the installed programs.
arp_value() {
  wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s | tr -d '\r' |
    awk -v want="$1" 'function entry() { if (name == "Tolva") print value }
      /^HKEY_/ { entry(); name = value = "" }
      $1 == "DisplayName" { name = $3 }
      $1 == want { value = $0; sub(/^ *[^ ]+ +REG_[A-Z_]+ +/, "", value) }
      END { entry() }'
}
# The three values of the association, one a line ("-" for one that is not there).
association() {
  local key
  for key in '.tlv' 'tolva.exe.Document' 'tolva.exe.Document\shell\open\command'; do
    wine reg query "HKCR\\$key" /ve 2>/dev/null | tr -d '\r' | grep REG_SZ |
      sed 's/^ *(Default) *REG_SZ *//' | grep . || echo -
  done
}
ours=$'tolva.exe.Document\ntolva.exe Document\n"C:\\Program Files\\Tolva\\tolva.exe" -f "%1"'
installed_files() { (cd "$installed" 2>/dev/null && LC_ALL=C ls -A) | tr '\n' ' '; }
shortcuts() {
  local dir
  for dir in "${programs[@]}"; do [ -f "$dir/Tolva.lnk" ] && echo "$dir/Tolva.lnk"; done
  return 0
}
expected_files="browse.gif clear.gif search.gif tolvarun.exe "
[ $window = 1 ] && expected_files="browse.gif clear.gif search.gif tolva.exe tolvarun.exe "

# 1. A silent per-machine install.
wine msiexec /i "$(windows_path "$MSI")" /qn || fail "msiexec /i ended with $?"
[ "$(installed_files)" = "$expected_files" ] ||
  fail "C:\\Program Files\\Tolva holds: $(installed_files)"
[ "$(arp_entries)" = "Tolva|Tolva Developers|1.01" ] || fail "installed programs: $(arp_entries)"
[ "$(machine_products)" = Tolva ] && [ -z "$(user_products)" ] ||
  fail "not installed for the machine: '$(machine_products)', for the user: '$(user_products)'"
if [ $window = 1 ]; then
  # Wine puts a per-machine package's shortcut into the user's Start menu, Windows into the
  # common one: either will do.
  lnk=$(shortcuts | head -n1)
  [ -n "$lnk" ] || fail "no Start-menu shortcut"
  strings -a "$lnk" | grep -qxF 'C:\Program Files\Tolva\tolva.exe' ||
    fail "the shortcut leads elsewhere: $(strings -a "$lnk")"
  # The package's icon, which the installer keeps, on the shortcut (its icon location is a
  # UTF-16 string) and as the product's icon in the installed programs.
  icon=$(wine reg query 'HKCR\Installer\Products' /s | tr -d '\r' |
    sed -n 's/^ *ProductIcon *REG_SZ *//p')
  [[ "$icon" =~ ^C:\\windows\\Installer\\\{[-0-9A-F]+\}\\tolva\.ico$ ]] ||
    fail "the installed product's icon is '$icon'"
  icon_file=$drive_c/${icon#C:\\}
  cmp -s "${icon_file//\\//}" "$TOLVA_ROOT/resources/tolva.ico" ||
    fail "the installed product's icon $icon is not the package's"
  strings -a -el "$lnk" | grep -qF "$icon" ||
    fail "the shortcut has not the package's icon: $(strings -a -el "$lnk")"
fi
# The installed programs' entry names the folder and the installed files' size in KiB, rounded
# up; the package's File table has each program's version, and the programs' icon lists its
# 256 pixel image beside the smaller ones.
[ "$(arp_value InstallLocation)" = 'C:\Program Files\Tolva\' ] ||
  fail "the installed programs' entry has the folder '$(arp_value InstallLocation)'"
size=$((($(cat "$installed"/* | wc -c) + 1023) / 1024))
[ "$(arp_value EstimatedSize)" = "$(printf '0x%x' $size)" ] ||
  fail "the installed programs' entry has the size '$(arp_value EstimatedSize)', not $size KiB"
versions=$(msiinfo export "$MSI" File | tr -d '\r' | awk -F'\t' 'NR > 3 { print $1 "|" $5 "|" $6 }' |
  LC_ALL=C sort)
expected_versions=$'browse.gif||\nclear.gif||\nsearch.gif||\ntolvarun.exe|1.1.0.0|1033'
[ $window = 1 ] &&
  expected_versions=$'browse.gif||\nclear.gif||\nsearch.gif||\ntolva.exe|1.1.0.0|1033\ntolvarun.exe|1.1.0.0|1033'
[ "$versions" = "$expected_versions" ] || fail "the package's files and versions: $versions"
for program in "$installed"/*.exe; do
  wrestool -x -t 14 "$program" >"$work/icon.ico" || fail "no icon in $program"
  icons=$(icotool -l "$work/icon.ico" | sed 's/ --palette-size=0$//')
  [ "$icons" = $'--icon --index=1 --width=16 --height=16 --bit-depth=32
--icon --index=2 --width=32 --height=32 --bit-depth=32
--icon --index=3 --width=48 --height=48 --bit-depth=32
--icon --index=4 --width=256 --height=256 --bit-depth=32' ] || fail "the icon of $program: $icons"
done
if [ $window = 1 ]; then
  [ "$(arp_value DisplayIcon)" = 'C:\Program Files\Tolva\tolva.exe,0' ] ||
    fail "the installed programs' entry has the icon '$(arp_value DisplayIcon)'"
  # The package registers .tlv with the installed program as tolva.exe -o does.
  [ "$(association)" = "$ours" ] || fail "the package registered: $(association)"
  echo "The package registered .tlv"
fi
echo "Installed: $(installed_files)"

# The search that tolvarun.exe runs.
mkdir "$drive_c/tlvtest"
printf 'one needle\r\ntwo\r\nNEEDLE and needle\r\n' >"$drive_c/tlvtest/a.txt"
tolva_options_file "$drive_c/tlvtest/find.tlv" DisplayFileNames=' 1 ' DisplayLineNumbers=True \
  Target=needle -- 'C:\tlvtest\a.txt'
cp "$drive_c/tlvtest/find.tlv" "$work/find.tlv"
# The search that the shell opens: a user's own folder with a blank, a name with a character
# outside the ANSI code page (Windows-1252 here), and a second file whose name holds a blank and
# an ANSI "é" (byte E9 in the options file).
user=$(id -un)
searches=$drive_c/users/$user/"My Searches"
mkdir -p "$searches"
printf 'needle too\r\n' >"$searches/b é.txt"
{
  cat "$drive_c/tlvtest/find.tlv"
  printf 'C:\\users\\%s\\My Searches\\b \xe9.txt\r\n' "$user"
} >"$searches/Ω-Suche.tlv"
opened="C:\\users\\$user\\My Searches\\Ω-Suche.tlv"

# The first of the processes that run in this test's Wine prefix (other Wine sessions may run
# the same programs meanwhile).
ours() {
  local pid
  for pid in $1; do
    grep -qzxF "WINEPREFIX=$WINEPREFIX" /proc/"$pid"/environ 2>/dev/null && echo "$pid" && return 0
  done
  return 1
}


if [ $window = 1 ]; then
  # 2. The installed window program registers the association and says so.
  wine "C:\\Program Files\\Tolva\\tolva.exe" -o >/dev/null 2>&1 &
  pid=$!
  box=$(probe show dialog Tolva 60) || fail "tolva.exe -o showed no message box"
  grep -qxF "Static: File association created for .tlv extension" <<<"$box" ||
    fail "tolva.exe -o said: $box"
  probe close dialog Tolva >/dev/null
  ends $pid || fail "tolva.exe -o did not end after its message box"
  association=$(wine reg query 'HKCR\.tlv' /ve; wine reg query 'HKCR\tolva.exe.Document' /ve
    wine reg query 'HKCR\tolva.exe.Document\shell\open\command' /ve)
  association=$(tr -d '\r' <<<"$association" | grep REG_SZ | sed 's/^ *(Default) *REG_SZ *//')
  [ "$association" = $'tolva.exe.Document\ntolva.exe Document\n"C:\\Program Files\\Tolva\\tolva.exe" -f "%1"' ] ||
    fail "the association holds: $association"
  echo "tolva.exe -o registered .tlv: $(tail -n1 <<<"$association")"

  # 3. The shell opens the options file with the installed program, which shows the search
  # loaded and ready: its files counted and the Go button shown with Browse and Clear (the
  # fourth picture, the results file's Browse, stays hidden while results go to the window).
  wine start "$opened" || fail "start ended with $?"
  shown=$(probe show window Tolva 60) || fail "no Tolva window after opening $opened"
  grep -qixF 'Program: c:\program Files\Tolva\tolva.exe' <<<"$shown" ||
    fail "the window is not the installed program's: $shown"
  grep -qxF 'Edit: needle' <<<"$shown" || fail "the window does not show the search text: $shown"
  grep -qxF 'ComboBox entry: C:\tlvtest\a.txt' <<<"$shown" ||
    fail "the window does not list a.txt: $shown"
  grep -qxF "ComboBox entry: C:\\users\\$user\\My Searches\\b é.txt" <<<"$shown" ||
    fail "the window does not list b é.txt: $shown"
  grep -qxF 'Static: 2 files will be searched.' <<<"$shown" ||
    fail "the window does not count the files: $shown"
  [ "$(grep -cxF 'TolvaPicture: ' <<<"$shown")" = 3 ] &&
    [ "$(grep -cxF 'TolvaPicture:  [hidden]' <<<"$shown")" = 1 ] ||
    fail "the Go button is not shown: $(grep TolvaPicture <<<"$shown")"
  # Wine shows a program's command line as its process's arguments.
  pid=$(ours "$(pgrep -f 'tolva\.exe -f')") || fail "no tolva.exe -f process"
  command=$(tr '\0' ' ' </proc/"$pid"/cmdline | sed 's/ *$//')
  [ "$command" = "C:\\Program Files\\Tolva\\tolva.exe -f $opened" ] ||
    fail "the shell started: $command"
  probe close window Tolva >/dev/null
  ends "$pid" || kill "$pid"
  echo "The shell opened $opened with: $command"
else
  echo "No tolva.exe in this build yet: the association and the shell's open are not tried"
fi

# 4. The installed console runner gives the expected bytes.
(
  cd "$drive_c/tlvtest"
  wine "C:\\Program Files\\Tolva\\tolvarun.exe" find.tlv >"$work/out" 2>"$work/err" ||
    fail "tolvarun.exe ended with $?: $(cat "$work/err")"
)
printf 'C:\\tlvtest\\a.txt\r\n0001 one needle\r\n0003 NEEDLE and needle\r\n' | cmp -s - "$work/out" ||
  fail "tolvarun.exe results: $(od -c "$work/out")"
printf '3 matches found\r\n' | cmp -s - "$work/err" || fail "tolvarun.exe messages: $(od -c "$work/err")"
echo "The installed tolvarun.exe ran find.tlv"

# 5. A newer package, whose search.gif differs, replaces the installed one in place.
cp -r "$WIN_BUILD/packaging/msi" "$work/newer"
printf 'newer' >>"$work/newer/search.gif"
"$TOLVA_ROOT/packaging/windows/make-msi.sh" "$work/newer" 1.02 "$work/Tolva-1.02-x64.msi" ||
  fail "making the newer package"
wine msiexec /i "$(windows_path "$work/Tolva-1.02-x64.msi")" /qn /l*v "$(windows_path "$work/upgrade.log")" ||
  fail "the upgrade ended with $?: $(tr -d '\r' <"$work/upgrade.log" | grep -aiE 'error|fail|value 3' | tail -n 8)"
[ "$(arp_entries)" = "Tolva|Tolva Developers|1.02" ] || fail "after the upgrade: $(arp_entries)"
[ "$(installed_files)" = "$expected_files" ] || fail "after the upgrade: $(installed_files)"
cmp -s "$work/newer/search.gif" "$installed/search.gif" || fail "the upgrade kept the old search.gif"
if [ $window = 1 ]; then
  [ "$(association)" = "$ours" ] || fail "after the upgrade the association holds: $(association)"
fi
echo "Tolva 1.02 replaced 1.01"

# 6. Uninstalling removes what the package installed and keeps what the user made, even in the
# program's folder.
printf 'mine\r\n' >"$installed/notes.txt"
wine msiexec /x "$(windows_path "$work/Tolva-1.02-x64.msi")" /qn || fail "msiexec /x ended with $?"
[ "$(installed_files)" = "notes.txt " ] || fail "left in C:\\Program Files\\Tolva: $(installed_files)"
[ -z "$(machine_products)" ] || fail "still registered: $(machine_products)"
[ -z "$(arp_entries)" ] || fail "still in the installed programs: $(arp_entries)"
[ -z "$(shortcuts)" ] || fail "the shortcut stays: $(shortcuts)"
cmp -s "$work/find.tlv" "$drive_c/tlvtest/find.tlv" || fail "the options file did not stay"
echo "Uninstalled; the options file stays"
[ "$(association)" = $'-\n-\n-' ] || fail "the uninstall left the association: $(association)"

# 7. An association that another copy of tolva.exe took stays when the package is uninstalled.
if [ $window = 1 ]; then
  wine msiexec /i "$(windows_path "$work/Tolva-1.02-x64.msi")" /qn || fail "msiexec /i ended with $?"
  other='"C:\Tools\Tolva\tolva.exe" -f "%1"'
  wine reg add 'HKCR\tolva.exe.Document\shell\open\command' /ve /d "$other" /f >/dev/null
  wine msiexec /x "$(windows_path "$work/Tolva-1.02-x64.msi")" /qn || fail "msiexec /x ended with $?"
  [ -z "$(arp_entries)" ] || fail "still in the installed programs: $(arp_entries)"
  [ "$(association)" = $'tolva.exe.Document\ntolva.exe Document\n'"$other" ] ||
    fail "the uninstall changed another copy's association: $(association)"
  echo "The uninstall removed its own association and keeps another copy's"
fi
