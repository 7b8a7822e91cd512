#!/usr/bin/env bash
# Compares tolvarun with rg -F (its parallel default and -j1) and grep -F on every benchmark
# workload, generated with fixed seeds into bench/corpus/ on first use:
#   small  30,000 files of 2-20 KiB given as an explicit list, the search text in 30 of them
#   dense  a 17 MB file with 32,228 matching lines (bound by its output)
#   long   512 MiB of 100 KB-1 MB lines, 58 matching (35 MB out), and a search text it lacks
#   big    a 1 GiB CR LF file in the page cache: case-sensitive and -insensitive, with and
#          without line numbers
#   cold   the same file with its pages dropped from the cache before every run
#          (posix_fadvise DONTNEED through dd, which needs no root)
#   utf8   the first 256 MiB of big with "Tolva" written "Tolv\u00e4", once in Windows-1252 and
#          once in UTF-8: tolvarun in a C locale against tolvarun in C.UTF-8 with the non-ASCII
#          search text, case-sensitive and -insensitive, and case-insensitively for "sin"
# Every tool gets the same options and writes its lines to a file. Each measurement is the
# median wall time of RUNS (at least 7) runs, the tools taking turns; tolvarun's peak memory
# comes from one more run. The targets are printed at the end as met or missed by how much.
#   bench/compare.sh [workload...]   environment: RUNS (7), TOLVA_BUILD_DIR, CORPUS_DIR
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${TOLVA_BUILD_DIR:-$root/build-bench}
runs=${RUNS:-7}
corpus=${CORPUS_DIR:-$here/corpus}
out=$corpus/out
workloads=("$@")
[ ${#workloads[@]} -gt 0 ] || workloads=(small dense long big cold utf8)
[ "$runs" -ge 7 ] || { echo "compare.sh: RUNS must be 7 or more" >&2; exit 2; }

for tool in rg grep dd /usr/bin/time; do
  command -v "$tool" >/dev/null ||
    { echo "compare.sh: $tool is missing (apt-get install ripgrep grep coreutils time)" >&2; exit 1; }
done

echo "Building tolvarun and tolvacorpus in $build ..."
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVA_BUILD_UI=OFF \
  -DTOLVA_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j8 --target tolvarun tolvacorpus >/dev/null
bin=$build/bin
mkdir -p "$corpus" "$out"
cd "$corpus"

generate() {  # file, then the generator's arguments
  local file=$1
  shift
  [ -e "$file" ] || "$bin/tolvacorpus" "$@"
}
generate big.txt big.txt 1024 1
generate dense.txt --dense dense.txt 2
generate long.txt --long long.txt 512 3
generate small/list.txt --small small 30000 4
sync

# An options file: case-sensitive, when file names are shown, line numbers, the search text,
# then the files. Results go to the window, which for tolvarun is standard output. As rg and
# grep do, a file's name is shown (before its first match) only when there are several files.
options() {
  local file=$1 case=$2 names=$3 numbers=$4 target=$5
  shift 5
  printf 'Tolva version = 1.01\r\n%s\r\n%s\r\n%s\r\nTrue\r\n\r\n1\r\nFalse\r\nFalse\r\n\r\nFalse\r\nTrue\r\n%s\r\nFalse\r\n' \
    "$case" "$names" "$numbers" "$target" >"$file"
  for f in "$@"; do printf '%s\r\n' "$f" >>"$file"; done
}

now() { echo "$EPOCHREALTIME"; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

summary=()
# target NAME RATIO LIMIT: met, or missed by how much
target() {
  local verdict
  verdict=$(awk -v r="$2" -v l="$3" 'BEGIN { if (r <= l) print "met"; else printf "missed by %.0f%%", (r / l - 1) * 100 }')
  summary+=("$(printf '%-44s %6s (target <= %s): %s' "$1" "$2" "$3" "$verdict")")
}

printf '%s cores; %s runs per tool; times in seconds (medians)\n' "$(nproc)" "$runs"
printf '%-7s %-7s %8s %8s %8s %8s %8s %9s %8s %8s %8s\n' workload mode tolvarun rg rg_j1 grep \
  "/rg" "/rg_j1" "/grep" peak_MiB lines

# measure WORKLOAD MODE TARGET COLD FILES...
measure() {
  local workload=$1 mode=$2 target=$3 cold=$4
  shift 4
  local files=("$@") flags=() case=True numbers=False
  [[ " $mode " == *" -i "* ]] && { flags+=(-i); case=False; }
  [[ " $mode " == *" -n "* ]] && { flags+=(-n); numbers=True; }
  options "$out/run.tlv" "$case" "$([ ${#files[@]} -gt 1 ] && echo 2 || echo 3)" "$numbers" \
    "$target" "${files[@]}"
  local tool t start
  for tool in tolva rg rgj1 grep; do : >"$out/t.$tool"; done
  for ((r = 0; r < runs; r++)); do
    for tool in tolva rg rgj1 grep; do
      if [ "$cold" = yes ]; then
        for f in "${files[@]}"; do dd if="$f" iflag=nocache count=0 status=none; done
      fi
      start=$(now)
      case $tool in
        tolva) "$bin/tolvarun" "$out/run.tlv" >"$out/tolva.txt" 2>/dev/null ;;
        rg) rg -F "${flags[@]}" -- "$target" "${files[@]}" >"$out/rg.txt" || true ;;
        rgj1) rg -j1 -F "${flags[@]}" -- "$target" "${files[@]}" >"$out/rgj1.txt" || true ;;
        grep) grep -F "${flags[@]}" -- "$target" "${files[@]}" >"$out/grep.txt" || true ;;
      esac
      t=$(now)
      awk -v a="$start" -v b="$t" 'BEGIN { printf "%.4f\n", b - a }' >>"$out/t.$tool"
    done
  done
  local peak
  peak=$(/usr/bin/time -f "%M" "$bin/tolvarun" "$out/run.tlv" 2>&1 >/dev/null | tail -1)
  local lt lr
  lt=$(grep -c . "$out/tolva.txt" || true)
  lr=$(grep -c . "$out/rg.txt" || true)
  if [ ${#files[@]} -eq 1 ] && [ "$lt" != "$lr" ]; then
    echo "compare.sh: tolvarun and rg found different lines in $workload $mode: $lt, $lr" >&2
    exit 1
  fi
  local mt mr mj mg
  mt=$(median <"$out/t.tolva"); mr=$(median <"$out/t.rg")
  mj=$(median <"$out/t.rgj1"); mg=$(median <"$out/t.grep")
  local peakMiB
  peakMiB=$(awk -v k="$peak" 'BEGIN { printf "%.1f", k / 1024 }')
  printf '%-7s %-7s %8.3f %8.3f %8.3f %8.3f %8s %9s %8s %8s %8s\n' "$workload" "${mode:-plain}" \
    "$mt" "$mr" "$mj" "$mg" "$(ratio "$mt" "$mr")" "$(ratio "$mt" "$mj")" "$(ratio "$mt" "$mg")" \
    "$peakMiB" "$lt"
  local name="$workload ${mode:-plain}"
  case $workload in
    small)
      target "$name: tolvarun / rg" "$(ratio "$mt" "$mr")" 1.0
      target "$name: tolvarun / rg -j1" "$(ratio "$mt" "$mj")" 0.5 ;;
    big) target "$name: tolvarun / rg" "$(ratio "$mt" "$mr")" 0.5 ;;
    cold) target "$name: tolvarun / rg -j1" "$(ratio "$mt" "$mj")" 1.0 ;;
    *) target "$name: tolvarun / rg" "$(ratio "$mt" "$mr")" 1.0 ;;
  esac
  target "$name: tolvarun peak memory in MiB" "$peakMiB" 64
}

# codepages MODE TEXT1252 TEXTUTF8 SHOWN: the same search in the two code pages, tolvarun
# against itself.
codepages() {
  local mode=$1 case=True shown=$4
  [ "$mode" = -i ] && case=False
  options "$out/cp1252.tlv" "$case" 3 False "$2" cp1252.txt
  options "$out/utf8.tlv" "$case" 3 False "$3" utf8.txt
  local start t tool
  for tool in cp1252 utf8; do : >"$out/t.$tool"; done
  for ((r = 0; r < runs; r++)); do
    for tool in cp1252 utf8; do
      local locale=C
      [ $tool = utf8 ] && locale=C.UTF-8
      start=$(now)
      LC_ALL=$locale "$bin/tolvarun" "$out/$tool.tlv" >"$out/$tool.txt" 2>/dev/null
      t=$(now)
      awk -v a="$start" -v b="$t" 'BEGIN { printf "%.4f\n", b - a }' >>"$out/t.$tool"
    done
  done
  local lc lu mc mu
  lc=$(grep -c . "$out/cp1252.txt" || true)
  lu=$(grep -c . "$out/utf8.txt" || true)
  if [ "$lc" != "$lu" ]; then
    echo "compare.sh: the code pages found different lines for ${mode:-plain}: $lc, $lu" >&2
    exit 1
  fi
  mc=$(median <"$out/t.cp1252"); mu=$(median <"$out/t.utf8")
  printf '%-7s %-7s %8s %8s %8s lines %s (UTF-8 / Windows-1252, search text "%s")\n' utf8 \
    "${mode:-plain}" "$mc" "$mu" "$(ratio "$mu" "$mc")" "$lc" "$shown"
  if [ "$mode" = -i ]; then
    target "utf8 -i \"$shown\": UTF-8 / Windows-1252" "$(ratio "$mu" "$mc")" 1.3
  else
    target "utf8 plain \"$shown\": UTF-8 / Windows-1252" "$(ratio "$mu" "$mc")" 1.1
  fi
}

for w in "${workloads[@]}"; do
  case $w in
    small)
      mapfile -t list <small/list.txt
      cd small
      measure small "" Tolva no "${list[@]}"
      cd "$corpus" ;;
    dense) measure dense "" Tolva no dense.txt ;;
    long)
      measure long "" Tolva no long.txt
      measure long -n Tolva no long.txt
      measure long absent Qzxjv no long.txt ;;
    big)
      cat big.txt >/dev/null  # into the page cache
      for mode in "" -i -n "-i -n"; do measure big "$mode" Tolva no big.txt; done ;;
    cold) measure cold "" Tolva yes big.txt ;;
    utf8)
      [ -e cp1252.txt ] || head -c 268435456 big.txt |
        LC_ALL=C sed -E 's/([Oo][Ll][Vv])[Aa]/\1\xe4/g' >cp1252.txt
      [ -e utf8.txt ] || head -c 268435456 big.txt |
        LC_ALL=C sed -E 's/([Oo][Ll][Vv])[Aa]/\1\xc3\xa4/g' >utf8.txt
      cat cp1252.txt utf8.txt >/dev/null
      printf '%-7s %-7s %8s %8s %8s\n' workload mode cp1252 utf8 /cp1252
      for mode in "" -i; do codepages "$mode" $'Tolv\xe4' $'Tolv\xc3\xa4' $'Tolv\xc3\xa4'; done
      # ASCII whose s and i have forms of another length in UTF-8 (the long s, the dotless i).
      codepages -i sin sin sin ;;
    *) echo "compare.sh: no workload $w" >&2; exit 2 ;;
  esac
done
echo
echo "Targets:"
printf '  %s\n' "${summary[@]}"
