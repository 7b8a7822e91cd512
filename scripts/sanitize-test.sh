#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer (clang) in build-asan
# and runs the Linux tests there. The only leaks let pass are those inside the system's
# fontconfig, which Qt's start-up leaves behind, and GLib's and D-Bus's under GTK's theme
# (scripts/lsan.supp).
set -euo pipefail
TOLVA_ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$TOLVA_ROOT/scripts/setup.sh"
tolva_install_missing "${TOLVA_BUILD_PACKAGES[@]}" "${TOLVA_TEST_PACKAGES[@]}" \
  "${TOLVA_FUZZ_PACKAGES[@]}"
BUILD=${TOLVA_ASAN_BUILD:-$TOLVA_ROOT/build-asan}
CC=clang CXX=clang++ tolva_build "$BUILD" -DTOLVA_SANITIZE=ON
cd "$BUILD"
export LSAN_OPTIONS="suppressions=$TOLVA_ROOT/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# The package is made from this build, whose programs need the sanitizers' libraries: its
# check of the dependencies is the ordinary build's.
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" -E "^package_"
