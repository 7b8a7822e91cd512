# Helpers for driving tolva.exe under Wine on a private X display, as a user does: sourced by
# scripts/windows-window-test.sh and scripts/windows-screenshot.sh. wine_window_setup makes a
# fresh Wine prefix and an Xvfb display in a work directory and removes both on exit; with
# TOLVA_WINE_READY=1 it uses the WINEPREFIX and DISPLAY it is given (scripts/windows-test.sh's).
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver

wine_window_setup() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/tolva-window.XXXXXX")
  xvfb=
  if [ "${TOLVA_WINE_READY:-}" = 1 ]; then
    trap 'rm -rf "$work"' EXIT
    return 0
  fi
  # Wine takes the ANSI code page from the locale; this one gives Windows-1252, the code page
  # the Linux build uses, so both builds read and write the same bytes.
  export WINEPREFIX=$work/prefix WINEDEBUG=-all LC_ALL=C.UTF-8
  # No Mono or Gecko, and no menu entries or file types for the desktop this runs on.
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  export XDG_DATA_HOME=$work/xdg-data XDG_CONFIG_HOME=$work/xdg-config
  trap wine_window_cleanup EXIT
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
  xvfb=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || fail "Xvfb did not start"
  export DISPLAY=:$(head -n1 "$work/display")
  echo "Preparing a Wine prefix in $WINEPREFIX"
  "$WINE" wineboot -i >/dev/null 2>&1
  # A program that crashes says so and ends, instead of waiting on a crash dialog.
  "$WINE" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
  "$WINESERVER" -w
}

wine_window_cleanup() {
  "$WINESERVER" -k >/dev/null 2>&1 || true
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
  rm -rf "$work"
}

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# Wine's drive Z: is the Linux root.
windows_path() { echo "Z:${1//\//\\}"; }

# Starts a program under Wine in the background; its process id in $started.
start_wine() {
  "$WINE" "$@" >>"$work/wine.log" 2>&1 &
  started=$!
}

# The X window of the visible top-level window with exactly this title, waiting for it.
window_id() {
  local id
  for _ in $(seq 300); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | tail -n1 || true)
    if [ -n "$id" ]; then
      # A window that has just appeared may still be filling its controls.
      sleep 0.5
      echo "$id"
      return 0
    fi
    sleep 0.1
  done
  fail "no window titled \"$1\""
}

# Keys and text to a window, as typed on the keyboard.
keys() {
  local id=$1
  shift
  xdotool windowfocus --sync "$id"
  xdotool key --delay 120 "$@"
  sleep 0.5
}
type_text() {
  xdotool windowfocus --sync "$1"
  xdotool type --delay 20 "$2"
  sleep 0.3
}

# What a window of tolva.exe shows: "Class: text" for each control (tests/install/WindowProbe).
probe() { timeout 60 "$WINE" "$WIN_BUILD/bin/tolva_window_probe.exe" "$@" | tr -d '\r'; }

# Whether the process ends within a few seconds.
ends() {
  for _ in $(seq 100); do
    kill -0 "$1" 2>/dev/null || return 0
    sleep 0.1
  done
  return 1
}

# The search of the window tests and the pictures: a search text, files typed into the file box
# and added by leaving it, then Go pressed with Enter after Tab has reached it. The window opens
# with the keyboard on its tabs; Tab goes on to the search text.
search_in_window() {
  local id=$1 text=$2
  shift 2
  keys "$id" Tab
  type_text "$id" "$text"
  keys "$id" Tab
  local file
  for file in "$@"; do
    type_text "$id" "$(windows_path "$file")"
    # Leaving the box adds the file; Shift+Tab comes back to it.
    keys "$id" Tab shift+Tab
  done
  # On through the Browse picture, the list, the Clear picture and the results to Go.
  keys "$id" Tab Tab Tab Tab Tab Return
  sleep 1
}
