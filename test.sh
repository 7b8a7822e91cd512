#!/usr/bin/env bash
# Builds Tolva and runs every test (installing what is missing first).
set -euo pipefail
TOLVA_ROOT=$(cd "$(dirname "$0")" && pwd)
source "$TOLVA_ROOT/scripts/setup.sh"
tolva_install_missing "${TOLVA_BUILD_PACKAGES[@]}" "${TOLVA_TEST_PACKAGES[@]}"
tolva_build "$TOLVA_ROOT/build"
echo "Running the tests"
cd "$TOLVA_ROOT/build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)"
"$TOLVA_ROOT/scripts/windows-test.sh" "$TOLVA_ROOT/build"
"$TOLVA_ROOT/scripts/windows-install-test.sh" "${TOLVA_WINDOWS_BUILD:-$TOLVA_ROOT/build-win}"
