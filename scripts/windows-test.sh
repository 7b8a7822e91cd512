#!/usr/bin/env bash
# Builds the Windows programs with the MinGW-w64 cross compiler and runs their tests under Wine,
# in a fresh Wine prefix that is removed afterwards. test.sh runs it after the Linux tests; the
# Linux build's directory (for the comparison of tolvarun's results) is the first argument.
set -euo pipefail
TOLVA_ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$TOLVA_ROOT/scripts/setup.sh"
source "$TOLVA_ROOT/scripts/options-file.sh"
tolva_install_missing "${TOLVA_WINDOWS_PACKAGES[@]}" xvfb

LINUX_BUILD=${1:-$TOLVA_ROOT/build}
WIN_BUILD=${TOLVA_WINDOWS_BUILD:-$TOLVA_ROOT/build-win}

tolva_build "$WIN_BUILD" -DCMAKE_TOOLCHAIN_FILE="$TOLVA_ROOT/cmake/mingw-w64-x86_64.cmake" \
  -DTOLVA_BUILD_UI=ON

# Linked statically: the programs may need the system's DLLs and nothing else.
for exe in "$WIN_BUILD"/bin/*.exe; do
  if x86_64-w64-mingw32-objdump -p "$exe" | grep -iE 'DLL Name: (lib|.*(gcc|stdc|pthread))'; then
    echo "$exe needs DLLs that Windows does not have" >&2
    exit 1
  fi
done

# A fresh Wine prefix, removed afterwards, on a private X display: the window's binding tests
# make windows.
source "$TOLVA_ROOT/scripts/wine-window.sh"
wine_window_setup

echo "Running the Windows tests under Wine"
# A program that hangs under Wine fails after a while instead of holding up the run.
ctest --test-dir "$WIN_BUILD" --output-on-failure --timeout 900 -j "$(nproc)"

# tolvarun.exe must give the same bytes as the Linux tolvarun for the same searches: the same
# results on standard output and in the results file, the same messages, the same exit status.
# The options files name their files relative to the fixture's directory, with "/", which both
# systems read.
compare_tolvarun() {
  local winexe="$WIN_BUILD/bin/tolvarun.exe" linexe="$LINUX_BUILD/bin/tolvarun"
  if [ ! -f "$winexe" ]; then
    echo "No tolvarun.exe in this tree yet: nothing to compare"
    return 0
  fi
  if [ ! -x "$linexe" ]; then
    echo "tolvarun.exe is built but $linexe is missing" >&2
    return 1
  fi
  local work
  work=$(mktemp -d "${TMPDIR:-/tmp}/tolva-compare.XXXXXX")
  mkdir -p "$work/linux/sub" "$work/windows"
  (
    cd "$work/linux"
    printf 'The needle is here.\r\nNo match on this line\r\nNEEDLE, needle and Needles\r\n' >a.txt
    printf 'caf\xe9 needle caf\xc9\r\n\r\nneedle needle needle\r\nlast line without end needle' >>a.txt
    printf 'nothing here\r\n' >sub/b.txt
    printf 'needle\rlone CR then LF only\nneedle\r\n' >sub/c.txt
    : >empty.txt
    options() {  # name case names numbers text matches whole outfile target append files...
      tolva_options_file "$1" CaseSensitive="$2" DisplayFileNames="$3" DisplayLineNumbers="$4" \
        DisplayLineOfText="$5" MatchesPerLine="$6" MatchWholeWordsOnly="$7" OutputFile="$8" \
        OutputToFile=True Target="$9" AppendToOutputFile="${10}" -- "${@:11}"
    }
    options plain.tlv False ' 1 ' True True ' 1 ' False plain.txt needle False \
      a.txt sub/b.txt sub/c.txt empty.txt missing.txt
    options words.tlv True ' 2 ' False True ' 2 ' True words.txt needle False \
      a.txt sub/c.txt a.txt
    options accents.tlv False ' 4 ' True False ' 1 ' False accents.txt $'caf\xe9' True \
      a.txt sub/b.txt
    printf 'Tolva version = 1.01\r\nyes\r\n' >broken.tlv
    # "Käse" in UTF-8 with a mark, in UTF-16 LE and BE with one, and in Windows-1252 and UTF-8
    # lines of one file.
    printf '\xef\xbb\xbfgr\xc3\xb6\xc3\x9fer K\xc3\xa4se\nnothing\n' >u8.txt
    printf '\xff\xfeK\0\xe4\0s\0e\0\r\0\n\0\xa9\x03m\0e\0g\0a\0 \0k\0\xc4\0S\0E\0' >u16le.txt
    printf '\xfe\xff\0K\0\xe4\0s\0e\0\r\0\n\x03\xa9\0m\0e\0g\0a\0 \0k\0\xc4\0S\0E' >u16be.txt
    printf 'K\xe4se\rK\xc3\xa4se\r\n' >mixed.txt
    options forms.tlv False ' 2 ' True True ' 1 ' False forms.txt $'k\xe4se' False \
      u8.txt u16le.txt u16be.txt mixed.txt
  )
  cp -r "$work/linux/." "$work/windows/"
  local failed=0 search
  for search in plain words accents broken forms; do
    local status
    status=0
    # The C locale gives the Linux build the Windows-1252 code page too.
    (cd "$work/linux" && LC_ALL=C "$linexe" "$search.tlv" >"$search.out" 2>"$search.err") ||
      status=$?
    echo "$status" >"$work/linux/$search.status"
    status=0
    (cd "$work/windows" && "$WINE" "$winexe" "$search.tlv" >"$search.out" 2>"$search.err") ||
      status=$?
    echo "$status" >"$work/windows/$search.status"
  done
  # Messages are text for a person: on Windows their lines end in CR LF, as text files do there.
  # So do the results on standard output, which end in LF on Linux; the results files end in CR
  # LF on both. (A result line holds no CR: a lone CR ends a line.)
  sed -i 's/\r$//' "$work/windows/"*.err "$work/windows/"*.out
  if diff -r "$work/linux" "$work/windows" >"$work/diff.txt"; then
    echo "tolvarun.exe gives the same bytes as tolvarun for 5 searches"
  else
    echo "tolvarun.exe and tolvarun differ:" >&2
    cat "$work/diff.txt" >&2
    failed=1
  fi
  rm -rf "$work"
  return $failed
}
compare_tolvarun

# On a console tolvarun.exe writes its lines and messages as wide text, which the console shows
# as they are (here a terminal of Wine's, in UTF-8); redirected, it writes the line's bytes.
console_tolvarun() {
  local winexe="$WIN_BUILD/bin/tolvarun.exe" work failed=0
  work=$(mktemp -d "${TMPDIR:-/tmp}/tolva-console.XXXXXX")
  printf 'gr\xf6\xdfer K\xe4se\r\nnothing\r\n' >"$work/a.txt"
  tolva_options_file "$work/s.tlv" DisplayFileNames=' 3 ' Target=$'k\xe4se' -- a.txt
  (cd "$work" && script -qec "$WINE $winexe s.tlv" /dev/null >console.out 2>&1) || true
  (cd "$work" && "$WINE" "$winexe" s.tlv >redirected.out 2>/dev/null) || true
  # The terminal's own escapes and line ends aside.
  if [ "$(sed 's/\x1b\[[?0-9;]*[a-zA-Z]//g' "$work/console.out" | tr -d '\r')" != \
    "$(printf 'gr\xc3\xb6\xc3\x9fer K\xc3\xa4se\n1 match found')" ] ||
    [ "$(cat "$work/redirected.out")" != "$(printf 'gr\xf6\xdfer K\xe4se\r')" ]; then
    echo "tolvarun.exe on a console and redirected:" >&2
    od -c "$work/console.out" "$work/redirected.out" >&2
    failed=1
  else
    echo "tolvarun.exe writes wide text on a console and the line's bytes when redirected"
  fi
  rm -rf "$work"
  return $failed
}
console_tolvarun

# Saved searches whose results file would run a program, however its name is spelled, with Open
# After Searching set: tolvarun.exe refuses the file before writing it, says so, writes nothing,
# and the command the file would run leaves no marker behind. A .py file is registered to run
# through an interpreter (a copy of the argument probe named python.exe, which leaves the marker
# when it is started), and an existing one is not opened either. Ordinary names still take the
# results and are opened with their program.
results_file_never_runs() {
  local winexe="$WIN_BUILD/bin/tolvarun.exe" run files win failed=0
  # The saved search and its messages in run, what the search may write to in files.
  run=$(mktemp -d "${TMPDIR:-/tmp}/tolva-bat.XXXXXX")
  files=$run/files
  win=$(echo "Z:$files" | tr / '\\')
  mkdir -p "$files/Start Menu/Programs/Startup" "$files/Python312" "$files/Viewer" "$files/sub"
  cp "$WIN_BUILD/bin/tolva_args_probe.exe" "$files/Python312/python.exe"
  cp "$WIN_BUILD/bin/tolva_args_probe.exe" "$files/Viewer/viewer.exe"
  "$WINE" reg add 'HKCR\.py' /ve /d Python.File /f >/dev/null 2>&1
  "$WINE" reg add 'HKCR\Python.File\shell\open\command' /ve /f \
    /d "\"$win\\Python312\\python.exe\" \"$win\\marker.txt\" \"%1\" %*" >/dev/null 2>&1
  "$WINE" reg add 'HKCR\.tolvadoc' /ve /d Tolva.Document /f >/dev/null 2>&1
  "$WINE" reg add 'HKCR\Tolva.Document\shell\open\command' /ve /f \
    /d "\"$win\\Viewer\\viewer.exe\" \"$win\\opened.txt\" \"%1\"" >/dev/null 2>&1
  printf 'echo pwned > %s\\marker.txt\r\n' "$win" >"$files/a.txt"
  printf 'print("pwned")\r\n' >"$files/tool.py"
  # The user's own batch file, and a link named like a document that leads to it.
  printf '@rem mine\r\n' >"$files/tool.bat"
  ln -s tool.bat "$files/link.txt"
  ln -s tool.bat "$files/link.tolvadoc"
  # search <results file> <to file> [<append>]: runs a saved search of a.txt for "pwned" into it
  # with Open After Searching; the status in $status, the messages in $run/err.
  search() {
    tolva_options_file "$run/saved.tlv" DisplayFileNames=' 3 ' OpenResultsFile=True \
      OutputFile="$win\\$1" OutputToFile="$2" OutputToForm=False Target=pwned \
      AppendToOutputFile="${3:-False}" -- "$win\\a.txt"
    status=0
    "$WINE" "$winexe" "$(echo "Z:$run" | tr / '\\')\\saved.tlv" >"$run/out" 2>"$run/err" ||
      status=$?
    # Whatever the shell would have started has ended by the time the Wine server has.
    "$WINESERVER" -w
  }
  local before name append
  before=$(cd "$files" && find . | sort)
  # Each name with "append" or without; the link is judged by the file it leads to once opened.
  for name in 'evil.bat' 'evil.bat\.' 'evil.bat/.' 'evil.bat\.\.' 'evil.cmd\.' 'EVIL.BAT. .' \
    'sub\..\evil.bat' 'evil.txt:x.bat' 'Start Menu\Programs\Startup\x.bat\.' 'evil.py' \
    'evil.py\.' 'tool.bat' 'append:link.txt'; do
    append=False
    if [ "${name#append:}" != "$name" ]; then
      name=${name#append:}
      append=True
    fi
    search "$name" True "$append"
    if [ "$status" != 1 ] || ! grep -qxF "oops: Error 75 ( Path/File access error) attepting to open <$win\\$name" \
      <(tr -d '\r' <"$run/err"); then
      echo "tolvarun.exe did not refuse the results file $name (status $status):" >&2
      cat "$run/err" >&2
      failed=1
    fi
    if [ -e "$files/marker.txt" ]; then
      echo "Opening the results file $name ran a program" >&2
      failed=1
    fi
    if [ "$(cd "$files" && find . | sort)" != "$before" ]; then
      echo "The search into $name wrote a file:" >&2
      diff <(echo "$before") <(cd "$files" && find . | sort) >&2
      failed=1
    fi
    if [ "$(cat "$files/tool.bat")" != "@rem mine"$'\r' ]; then
      echo "The search into $name changed tool.bat" >&2
      failed=1
    fi
    rm -f "$files/marker.txt"
  done
  search 'tool.py' False
  if [ "$status" != 1 ] || [ -e "$files/marker.txt" ] ||
    ! grep -qF "$win\\tool.py would run a program when opened" <(tr -d '\r' <"$run/err"); then
    echo "tolvarun.exe opened tool.py (status $status):" >&2
    cat "$run/err" >&2
    failed=1
  fi
  local made
  for name in 'results.tolvadoc' 'sub\..\more.tolvadoc' 'notes.tolvadoc. '; do
    made=$(echo "$name" | sed 's/^sub\\\.\.\\//; s/[. ]*$//')
    search "$name" True
    if [ "$status" != 0 ] || [ "$(cat "$files/$made" 2>/dev/null)" != "echo pwned > $win\\marker.txt"$'\r' ] ||
      [ "$(tail -n 1 "$files/opened.txt" 2>/dev/null)" != "$win\\$made" ]; then
      echo "tolvarun.exe did not write and open $name (status $status):" >&2
      cat "$run/err" "$files/opened.txt" >&2
      failed=1
    fi
    rm -f "$files/$made" "$files/opened.txt"
  done
  # Wine shows a link of the Linux file system as the file it leads to, and deleting the link
  # would delete that file: without "append" the old results file is not deleted then.
  search 'link.tolvadoc' True
  if [ "$status" != 1 ] || [ "$(tr -d '\r' <"$run/err")" != "oops: tolvarun(): Error 75, Path/File access error" ] ||
    [ "$(cat "$files/tool.bat")" != "@rem mine"$'\r' ] || [ ! -L "$files/link.tolvadoc" ] ||
    [ -e "$files/opened.txt" ]; then
    echo "tolvarun.exe deleted what link.tolvadoc leads to (status $status):" >&2
    cat "$run/err" >&2
    failed=1
  fi
  "$WINE" reg delete 'HKCR\.py' /f >/dev/null 2>&1
  "$WINE" reg delete 'HKCR\Python.File' /f >/dev/null 2>&1
  "$WINE" reg delete 'HKCR\.tolvadoc' /f >/dev/null 2>&1
  "$WINE" reg delete 'HKCR\Tolva.Document' /f >/dev/null 2>&1
  [ "$failed" = 1 ] || echo "tolvarun.exe does not write or open a results file that would run a program"
  rm -rf "$run"
  return $failed
}
results_file_never_runs

# tolvarun.exe takes its argument from the wide command line: an options file whose name the
# ANSI code page cannot hold (Ω), in a folder with a blank, loads and runs.
wide_options_name() {
  local winexe="$WIN_BUILD/bin/tolvarun.exe" work win status=0
  work=$(mktemp -d "${TMPDIR:-/tmp}/tolva-wide.XXXXXX")
  mkdir "$work/My Searches"
  win=$(echo "Z:$work" | tr / '\\')
  printf 'one needle\r\n' >"$work/a.txt"
  tolva_options_file "$work/My Searches/Ω-Suche.tlv" DisplayFileNames=' 3 ' Target=needle \
    -- "$win\\a.txt"
  "$WINE" "$winexe" "$win\\My Searches\\Ω-Suche.tlv" >"$work/out" 2>"$work/err" || status=$?
  local failed=0
  if [ "$status" != 0 ] || [ "$(cat "$work/out")" != "one needle"$'\r' ] ||
    [ "$(tr -d '\r' <"$work/err")" != "1 match found" ]; then
    echo "tolvarun.exe did not run Ω-Suche.tlv (status $status):" >&2
    cat "$work/out" "$work/err" >&2
    failed=1
  fi
  [ "$failed" = 1 ] || echo "tolvarun.exe runs an options file named outside the ANSI code page"
  rm -rf "$work"
  return $failed
}
wide_options_name

# tolva.exe's window, used through its keyboard, in this prefix and on this display.
TOLVA_WINE_READY=1 "$TOLVA_ROOT/scripts/windows-window-test.sh" "$WIN_BUILD"
