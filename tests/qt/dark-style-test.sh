#!/usr/bin/env bash
# Runs the dark-theme tests of the Qt test program (the second argument) under one of the dark
# styles that Debian ships, as a user who chose it would have it:
#   adwaita  adwaita-qt6's style "Adwaita-Dark" (QT_STYLE_OVERRIDE), offscreen;
#   gtk      Qt's own style with the palette of GTK's "Adwaita:dark", through Qt's gtk3 platform
#            theme, which reads GTK's theme and so needs an X display (a private Xvfb).
# The third argument is Qt's plugin folder. Skips (77) where the style is not installed.
set -euo pipefail
MODE=$1 TESTS=$2 PLUGINS=$3
export LC_ALL=C
case $MODE in
  adwaita)
    [ -f "$PLUGINS/styles/adwaita.so" ] || { echo "SKIPPED: needs adwaita-qt6"; exit 77; }
    export QT_STYLE_OVERRIDE=Adwaita-Dark TOLVA_DARK_STYLE=adwaita-dark QT_QPA_PLATFORM=offscreen
    exec "$TESTS" --gtest_filter='DarkThemeTest.*'
    ;;
  gtk)
    [ -f "$PLUGINS/platformthemes/libqgtk3.so" ] ||
      { echo "SKIPPED: needs qt6-gtk-platformtheme"; exit 77; }
    command -v Xvfb >/dev/null || { echo "SKIPPED: needs Xvfb"; exit 77; }
    ;;
  *)
    echo "usage: $0 adwaita|gtk TESTS PLUGINS" >&2
    exit 2
    ;;
esac

source "$(dirname "$0")/../support/private-display.sh"
private_display dark
export QT_QPA_PLATFORM=xcb
export QT_QPA_PLATFORMTHEME=gtk3 GTK_THEME=Adwaita:dark TOLVA_DARK_STYLE=fusion
export HOME=$work XDG_RUNTIME_DIR=$work/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
"$TESTS" --gtest_filter='DarkThemeTest.*'
