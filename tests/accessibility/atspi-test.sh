#!/usr/bin/env bash
# Starts the window program given as the argument on a private X display inside a private D-Bus
# session, with its accessibility bus, and reads the window through AT-SPI (atspi-check.py).
set -euo pipefail
TOLVA=$1
HERE=$(cd "$(dirname "$0")" && pwd)
# Debian's pyatspi belongs to the system's Python.
PYTHON=/usr/bin/python3
[ -x "$PYTHON" ] || PYTHON=python3
for tool in Xvfb dbus-run-session; do
  command -v "$tool" >/dev/null || { echo "SKIPPED: needs $tool"; exit 77; }
done
"$PYTHON" -c 'import pyatspi' 2>/dev/null || { echo "SKIPPED: needs python3-pyatspi"; exit 77; }
[ -x /usr/libexec/at-spi-bus-launcher ] || { echo "SKIPPED: needs at-spi2-core"; exit 77; }

source "$HERE/../support/private-display.sh"
private_display atspi
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
export HOME=$work/home XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/home/config
export XDG_DATA_HOME=$work/home/data TOLVA_REGISTRY_DIR=$work/home/registry
# The search text and the searched file are UTF-8.
export LC_ALL=C.UTF-8
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
cd "$work"
dbus-run-session -- "$PYTHON" "$HERE/atspi-check.py" "$TOLVA" 2>"$work/bus.log" ||
  { grep -v '^dbus-daemon\|fd limit\|SpiRegistry' "$work/bus.log" >&2 || true; exit 1; }
