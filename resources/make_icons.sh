#!/usr/bin/env bash
# Draws the window icon in the sizes the Qt window carries (tolva-16.png ... tolva-128.png) from
# the desktop's scalable icon, with ImageMagick, and the Windows programs' icon (tolva.ico): the
# 16, 32 and 48 pixel images as bitmaps, and the 256 pixel one of Explorer's large views
# compressed as PNG, as Windows keeps it. Run it from anywhere; it writes beside itself
# (tolva_icon.qrc lists the PNG files).
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
draw() {  # size file
  convert -background none -density $(($1 * 3)) "$HERE/../packaging/linux/tolva.svg" \
    -resize "$1x$1" -strip -define png:exclude-chunks=date,time "PNG32:$2"
}
for size in 16 32 48 128; do draw $size "$HERE/tolva-$size.png"; done
draw 256 "$work/tolva-256.png"
convert "$HERE/tolva-16.png" "$HERE/tolva-32.png" "$HERE/tolva-48.png" "$work/small.ico"
# ImageMagick writes every image of an icon as a bitmap: the 256 pixel one goes in as the PNG
# file itself. An icon is a count of images, a 16-byte entry for each (its width and height, 0
# meaning 256; colours, planes, bits per pixel, size and place of its data), then their data.
python3 - "$work/small.ico" "$work/tolva-256.png" "$HERE/tolva.ico" <<'PY'
import struct, sys
small = open(sys.argv[1], "rb").read()
png = open(sys.argv[2], "rb").read()
count = struct.unpack_from("<3H", small)[2]
entries = [list(struct.unpack_from("<4B2H2I", small, 6 + 16 * i)) for i in range(count)]
images = [small[e[7]:e[7] + e[6]] for e in entries]
entries.append([0, 0, 0, 0, 1, 32, len(png), 0])
images.append(png)
place = 6 + 16 * len(entries)
out = struct.pack("<3H", 0, 1, len(entries))
for entry, image in zip(entries, images):
    entry[7] = place
    place += len(image)
    out += struct.pack("<4B2H2I", *entry)
open(sys.argv[3], "wb").write(out + b"".join(images))
PY
