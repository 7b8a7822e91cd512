#!/usr/bin/env bash
# Compares the search engine with grep -F and rg -F on the benchmark corpus (generated on first
# use into bench/corpus/), with the file in the page cache. Each tool writes its matching lines
# to a file (not /dev/null, which makes grep and rg stop at the first match); every mode runs
# RUNS times per tool, the tools taking turns, and the median wall time of each is printed with
# the ratios and the engine's peak memory. rg maps a single file into memory by default; it is
# also timed with --no-mmap, which reads the file the way the engine does.
#   bench/compare.sh            environment: RUNS (5), CORPUS_MB (1024), TOLVA_BUILD_DIR, TARGET
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${TOLVA_BUILD_DIR:-$root/build-bench}
runs=${RUNS:-5}
megabytes=${CORPUS_MB:-1024}
target=${TARGET:-Tolva}
corpus=$here/corpus/corpus-$megabytes.txt
out=$here/corpus/out
mkdir -p "$out"

for tool in rg grep /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "compare.sh: $tool is missing (apt-get install ripgrep grep time)" >&2; exit 1; }
done

echo "Building tolvabench and tolvacorpus in $build ..."
cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" -j"$(nproc)" --target tolvabench tolvacorpus >/dev/null
bin=$build/bin

if [ ! -s "$corpus" ]; then
  echo "Writing the corpus $corpus ..."
  "$bin/tolvacorpus" "$corpus" "$megabytes" 1
fi
cat "$corpus" >/dev/null  # into the page cache

# Wall time of one command in seconds, its output going where the command says.
elapsed() {
  local start=$EPOCHREALTIME
  "$@"
  local end=$EPOCHREALTIME
  echo "$start $end" | awk '{ printf "%.4f\n", $2 - $1 }'
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

run_tolva() { "$bin/tolvabench" "$corpus" "$target" "$@" -o "$out/tolva.txt" >/dev/null; }
run_rg() { rg -F "$@" -- "$target" "$corpus" >"$out/rg.txt"; }
run_rgread() { rg --no-mmap -F "$@" -- "$target" "$corpus" >"$out/rgread.txt"; }
run_grep() { grep -F "$@" -- "$target" "$corpus" >"$out/grep.txt"; }

echo "corpus: $(stat -c %s "$corpus") bytes, search text \"$target\", $runs runs per tool and mode"
echo "engine: $("$bin/tolvabench" "$corpus" "$target" -o "$out/tolva.txt")"
printf "%-7s %8s %8s %11s %8s %9s %15s %11s %9s %7s\n" mode tolva_s rg_s rg_nommap_s grep_s \
  tolva/rg tolva/rg_nommap tolva/grep peak_MiB lines
for mode in "" "-i" "-n" "-i -n"; do
  # shellcheck disable=SC2086
  {
    : >"$out/t.tolva"; : >"$out/t.rg"; : >"$out/t.rgread"; : >"$out/t.grep"
    for ((r = 0; r < runs; r++)); do
      elapsed run_tolva $mode >>"$out/t.tolva"
      elapsed run_rg $mode >>"$out/t.rg"
      elapsed run_rgread $mode >>"$out/t.rgread"
      elapsed run_grep $mode >>"$out/t.grep"
    done
    peak=$(/usr/bin/time -f "%M" "$bin/tolvabench" "$corpus" "$target" $mode -o "$out/tolva.txt" 2>&1 >/dev/null | tail -1)
  }
  lt=$(wc -l <"$out/tolva.txt"); lr=$(wc -l <"$out/rg.txt"); lg=$(wc -l <"$out/grep.txt")
  if [ "$lt" != "$lr" ] || [ "$lt" != "$lg" ]; then
    echo "compare.sh: the tools found different lines for '$mode': tolva $lt, rg $lr, grep $lg" >&2
    exit 1
  fi
  t=$(median <"$out/t.tolva"); g=$(median <"$out/t.grep"); rr=$(median <"$out/t.rg")
  rn=$(median <"$out/t.rgread")
  ratio() { echo "$1 $2" | awk '{ printf "%.2f", $1 / $2 }'; }
  printf "%-7s %8.3f %8.3f %11.3f %8.3f %9s %15s %11s %9.1f %7s\n" "${mode:-plain}" "$t" "$rr" \
    "$rn" "$g" "$(ratio "$t" "$rr")" "$(ratio "$t" "$rn")" "$(ratio "$t" "$g")" \
    "$(echo "$peak" | awk '{ print $1 / 1024 }')" "$lt"
done
