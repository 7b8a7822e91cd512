#!/usr/bin/env bash
# Draws the window icon in the sizes the Qt window carries (tolva-16.png ... tolva-128.png) from
# the desktop's scalable icon, with ImageMagick. Run it from anywhere; it writes beside itself (tolva_icon.qrc lists the files).
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
for size in 16 32 48 128; do
  convert -background none -density $((size * 3)) "$HERE/../packaging/linux/tolva.svg" \
    -resize "${size}x${size}" -strip -define png:exclude-chunks=date,time \
    "PNG32:$HERE/tolva-$size.png"
done
