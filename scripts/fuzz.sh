#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) in
# build-fuzz and runs each for SECONDS (default 60), one after the other, or only the targets
# named. Each grows its corpus in build-fuzz/corpus/TARGET from the committed seeds in
# fuzz/corpus/TARGET; a crash is written to build-fuzz/crashes/ and ends the script with status 1.
#   scripts/fuzz.sh [SECONDS] [fuzz_options|fuzz_engine|fuzz_textform|fuzz_registry|fuzz_arguments ...]
set -euo pipefail
TOLVA_ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$TOLVA_ROOT/scripts/setup.sh"
tolva_install_missing "${TOLVA_BUILD_PACKAGES[@]}" "${TOLVA_FUZZ_PACKAGES[@]}"

SECONDS_EACH=${1:-60}
shift || true
TARGETS=("$@")
[ ${#TARGETS[@]} -eq 0 ] && TARGETS=(fuzz_options fuzz_engine fuzz_textform fuzz_registry fuzz_arguments)

BUILD=${TOLVA_FUZZ_BUILD:-$TOLVA_ROOT/build-fuzz}
CC=clang CXX=clang++ tolva_build "$BUILD" -DTOLVA_FUZZ=ON -DTOLVA_BUILD_UI=OFF

mkdir -p "$BUILD/crashes"
for target in "${TARGETS[@]}"; do
  mkdir -p "$BUILD/corpus/$target"
  echo "Fuzzing $target for $SECONDS_EACH s"
  "$BUILD/bin/$target" -max_total_time="$SECONDS_EACH" -print_final_stats=1 \
    -artifact_prefix="$BUILD/crashes/$target-" "$BUILD/corpus/$target" \
    "$TOLVA_ROOT/fuzz/corpus/$target" 2>&1 | grep -E '^(stat::number_of_executed_units|Done|==|FINDING)' || {
    echo "$target found something: see $BUILD/crashes/" >&2
    exit 1
  }
done
