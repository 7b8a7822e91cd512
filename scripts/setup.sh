#!/usr/bin/env bash
# Installs the Debian packages the build needs, when they are missing. Sourced by run.sh and
# test.sh with the list of packages in TOLVA_PACKAGES.
set -euo pipefail

tolva_install_missing() {
  local missing=()
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing Debian packages: ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null; then sudo=(sudo); else
      echo "These packages are missing and I am not root (and there is no sudo): ${missing[*]}" >&2
      return 1
    fi
  fi
  # Another apt-get (an unattended upgrade, a second set-up) may hold the package manager's locks:
  # wait for them up to ten minutes instead of failing at once. apt waits for the dpkg lock itself;
  # the lock of the package lists it does not wait for, so update is tried again while it is held.
  local apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600)
  local waited=0 log
  log=$(mktemp)
  until "${apt[@]}" update -qq 2>"$log"; do
    if ! grep -q "Could not get lock" "$log" || [ "$waited" -ge 600 ]; then
      cat "$log" >&2
      rm -f "$log"
      return 1
    fi
    [ "$waited" -eq 0 ] && echo "Waiting for another apt-get to finish"
    sleep 5
    waited=$((waited + 5))
  done
  cat "$log" >&2
  rm -f "$log"
  "${apt[@]}" install -y -qq "${missing[@]}"
}

# The packages every build needs.
TOLVA_BUILD_PACKAGES=(g++ cmake make libgtest-dev qt6-base-dev)

# The tests also start the window on a virtual X display, check the package's desktop files, and
# have the desktop open an options file with the window after the file association (xdg-open's
# own opener and GNOME's), then click its Go button (xdotool).
TOLVA_TEST_PACKAGES=(xvfb x11-utils desktop-file-utils shared-mime-info xdg-utils
  libfile-mimeinfo-perl libglib2.0-bin xdotool)
# test.sh checks the sources' layout (scripts/format-check.sh).
TOLVA_TEST_PACKAGES+=(clang-format)
# The window is also read as a screen reader reads it, through the accessibility bus.
TOLVA_TEST_PACKAGES+=(dbus-daemon at-spi2-core python3-pyatspi)
# The captions are measured in the fonts that stand in for the window's: Liberation Sans for
# MS Sans Serif.
TOLVA_TEST_PACKAGES+=(fonts-liberation)
# The window is drawn under the dark styles Debian ships: adwaita-qt6's Adwaita-Dark, and GTK's
# Adwaita:dark through Qt's gtk3 platform theme.
TOLVA_TEST_PACKAGES+=(adwaita-qt6 qt6-gtk-platformtheme)
# The package test checks the .deb with Debian's lintian, its software centres' entry with
# AppStream's checker, and finds its manual pages with man.
TOLVA_TEST_PACKAGES+=(lintian appstream man-db)
# The results file's tests read a file that fails with an I/O error from a small FUSE file
# system of their own (libfuse3), write to a real FAT image (dosfstools, fusefat) and act as a
# second user (setpriv, in util-linux) with perl.
TOLVA_TEST_PACKAGES+=(fuse3 libfuse3-dev pkg-config dosfstools fusefat perl)

# The fuzz targets and the sanitized build (scripts/fuzz.sh, scripts/sanitize-test.sh): clang
# with libFuzzer and the sanitizers' run-time libraries.
TOLVA_FUZZ_PACKAGES=(clang libclang-rt-14-dev)

# The Windows cross build, Wine to run its programs on this machine, and wixl with msitools for
# its installer.
TOLVA_WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix googletest wine64 wixl msitools)
# The installer test lists the programs' icons with icoutils.
TOLVA_WINDOWS_PACKAGES+=(icoutils)
# tolva.exe's window tests type into it (xdotool); its pictures are grabbed with ImageMagick.
TOLVA_WINDOWS_PACKAGES+=(xdotool imagemagick)

# TOLVA_WERROR=ON (test.sh sets it) makes the build treat warnings as errors; without it a build
# directory keeps what it was configured with.
tolva_build() {
  local dir=$1; shift
  echo "Building in $dir"
  cmake -S "$TOLVA_ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    ${TOLVA_WERROR:+-DTOLVA_WERROR="$TOLVA_WERROR"} "$@" >/dev/null
  cmake --build "$dir" -j "$(nproc)"
}
