#!/usr/bin/env bash
# Draws the window icon in the sizes the Qt window carries (tolva-16.png ... tolva-128.png) from
# the desktop's scalable icon, with ImageMagick, and the Windows programs' icon (tolva.ico, the
# 16, 32 and 48 pixel ones). Run it from anywhere; it writes beside itself (tolva_icon.qrc lists
# the PNG files).
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
for size in 16 32 48 128; do
  convert -background none -density $((size * 3)) "$HERE/../packaging/linux/tolva.svg" \
    -resize "${size}x${size}" -strip -define png:exclude-chunks=date,time \
    "PNG32:$HERE/tolva-$size.png"
done
convert "$HERE/tolva-16.png" "$HERE/tolva-32.png" "$HERE/tolva-48.png" "$HERE/tolva.ico"
