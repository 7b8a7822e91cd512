#!/usr/bin/env bash
# Builds the Windows installer from a folder that holds the stripped programs, the pictures and
# the icon: wixl makes the package from tolva.wxs, then each program's version, read from its own
# version resource, goes into the package's File table (wixl leaves it empty), so that Windows
# Installer compares versions when it replaces a file. Run by the build (packaging/CMakeLists.txt)
# and by scripts/windows-install-test.sh for its newer package.
#   make-msi.sh FOLDER VERSION OUTPUT
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
stage=$1 version=$2 output=$3
cd "$stage"
defines=(-D Version="$version")
[ -f tolva.exe ] && defines+=(-D TolvaExe=1)
# The installed programs' entry gives the size of the installed files in KiB, rounded up.
bytes=0
for file in *.exe *.gif; do bytes=$((bytes + $(stat -c %s "$file"))); done
defines+=(-D ArpSize=$(((bytes + 1023) / 1024)))
wixl -a x64 "${defines[@]}" -o "$output" "$HERE/tolva.wxs"
# The four numbers of a program's fixed file version (VS_FIXEDFILEINFO, after its signature).
file_version() {
  python3 - "$1" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
at = data.find(struct.pack("<I", 0xFEEF04BD))
if at < 0:
    sys.exit(sys.argv[1] + " has no version resource")
ms, ls = struct.unpack_from("<II", data, at + 8)
print("%d.%d.%d.%d" % (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF))
PY
}
for program in *.exe; do
  msibuild "$output" -q "UPDATE \`File\` SET \`Version\` = '$(file_version "$program")', \
\`Language\` = '1033' WHERE \`File\` = '$program'"
done
# The registry's entries are written after the installed programs' entry, so that its size is
# ours where the installer writes none of its own (Wine's writes 0).
msibuild "$output" -q "UPDATE \`InstallExecuteSequence\` SET \`Sequence\` = 6150 \
WHERE \`Action\` = 'WriteRegistryValues'"
