#!/usr/bin/env bash
# Builds Tolva and runs every test (installing what is missing first): the layout check, the
# Linux tests, the same tests in a sanitized clang build, and the Windows build's under Wine. Every
# build here treats warnings as errors.
set -euo pipefail
TOLVA_ROOT=$(cd "$(dirname "$0")" && pwd)
source "$TOLVA_ROOT/scripts/setup.sh"
tolva_install_missing "${TOLVA_BUILD_PACKAGES[@]}" "${TOLVA_TEST_PACKAGES[@]}" \
  "${TOLVA_FUZZ_PACKAGES[@]}"
"$TOLVA_ROOT/scripts/format-check.sh"
export TOLVA_WERROR=ON
tolva_build "$TOLVA_ROOT/build"
echo "Running the tests"
cd "$TOLVA_ROOT/build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)"
"$TOLVA_ROOT/scripts/sanitize-test.sh"
"$TOLVA_ROOT/scripts/windows-test.sh" "$TOLVA_ROOT/build"
"$TOLVA_ROOT/scripts/windows-install-test.sh" "${TOLVA_WINDOWS_BUILD:-$TOLVA_ROOT/build-win}"
