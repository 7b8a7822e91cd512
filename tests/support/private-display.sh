# Sourced by the tests that show windows: private_display NAME makes a work directory ($work),
# starts a private Xvfb display in it and exports DISPLAY; both go when the script exits.
private_display() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/tolva-$1.XXXXXX")
  xvfb=
  trap 'private_display_cleanup' EXIT
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
  xvfb=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || { echo "FAILED: Xvfb did not start" >&2; exit 1; }
  export DISPLAY=:$(head -n1 "$work/display")
}

private_display_cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
