#!/usr/bin/env bash
# Compares tolvarun with rg -F, grep -F and the floors on every benchmark workload, generated
# with fixed seeds into bench/corpus/ on first use:
#   small    30,000 files of 2-20 KiB given as an explicit list, the search text in 30 of them
#   tree     the text files of /usr/include (or /usr/share) in one options file, against rg on
#            the same list in one call and rg on the directory
#   tiny     300,000 files of 40-400 bytes in ten lists of 30,000 (a list holds at most 32,767
#            names): tolvarun once per list, rg and grep once on the directory
#   dense    a 17 MB file of 290,000 lines, 32,228 of them with the text in some case and 25,844
#            with "Tolva" as the search writes it (bound by its output)
#   long     512 MiB of 100 KB-1 MB lines, 58 matching (35 MB out), and a search text it lacks
#   big      a 1 GiB CR LF file in the page cache: case-sensitive and -insensitive, with and
#            without line numbers
#   huge     a 4 GiB file (big four times), past the 2 GiB from which its lines are counted,
#            searched for "TOLVA" (6,508 lines)
#   cold     the 1 GiB file with its pages dropped from the cache before every run
#            (posix_fadvise DONTNEED through dd, which needs no root)
#   utf8     the first 256 MiB of big with "Tolva" written "Tolv\u00e4", once in Windows-1252 and
#            once in UTF-8: tolvarun in a C locale against tolvarun in C.UTF-8 with the non-ASCII
#            search text, case-sensitive and -insensitive, and case-insensitively for "sin"
#   scaling  big and small under taskset -c 0, 0-1, 0-3, 0-7 and on every processor
#   wine     the Windows build under Wine against the Linux build: 1 GiB with and without
#            matches, and the 30,000 files
# The floors are the least work a workload cannot avoid (bench/floor_scan.cpp: N threads reading
# one file and running memchr over it; bench/floor_files.cpp: N threads opening, reading and
# closing each listed file). Every tool gets the same options and writes its lines to a file.
# Each figure is the median wall time of RUNS (at least 7) runs, the tools taking turns, with
# tolvarun's spread ((slowest - fastest) / median); peak memory is tolvarun's own (the child
# alone, through /usr/bin/time). The targets are printed at the end as met or missed by how much.
#   bench/compare.sh [workload...]   environment: RUNS (7), TOLVA_BUILD_DIR, CORPUS_DIR,
#                                    TOLVA_WINDOWS_BUILD_DIR, TREE (/usr/include)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${TOLVA_BUILD_DIR:-$root/build-bench}
winbuild=${TOLVA_WINDOWS_BUILD_DIR:-$root/build-bench-win}
runs=${RUNS:-7}
corpus=${CORPUS_DIR:-$here/corpus}
tree=${TREE:-/usr/include}
out=$corpus/out
workloads=("$@")
[ ${#workloads[@]} -gt 0 ] || workloads=(small tree tiny dense long big huge cold utf8 scaling wine)
[ "$runs" -ge 7 ] || { echo "compare.sh: RUNS must be 7 or more" >&2; exit 2; }

for tool in rg grep dd taskset /usr/bin/time; do
  command -v "$tool" >/dev/null ||
    { echo "compare.sh: $tool is missing (apt-get install ripgrep grep coreutils util-linux time)" >&2; exit 1; }
done

echo "Building tolvarun, tolvacorpus and the floors in $build ..."
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVA_BUILD_UI=OFF \
  -DTOLVA_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j6 --target tolvarun tolvacorpus floor_scan floor_files >/dev/null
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
[ -e small/list.abs ] || sed "s|^|$corpus/small/|" small/list.txt >small/list.abs
sync

# An options file: case-sensitive, when file names are shown, line numbers, the search text,
# then the files. Results go to the window, which for tolvarun is standard output. As rg and
# grep do, a file's name is shown (before its first match) only when there are several files.
options_head() {
  printf 'Tolva version = 1.01\r\n%s\r\n%s\r\n%s\r\nTrue\r\n\r\n1\r\nFalse\r\nFalse\r\n\r\nFalse\r\nTrue\r\n%s\r\nFalse\r\n' \
    "$2" "$3" "$4" "$5" >"$1"
}
options() {
  options_head "$@"
  local file=$1 f
  shift 5
  for f in "$@"; do printf '%s\r\n' "$f" >>"$file"; done
}
# The same with the names of a list file, one a line.
options_from() {
  options_head "$@"
  sed 's/$/\r/' "$6" >>"$1"
}

now() { echo "$EPOCHREALTIME"; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
spread() { sort -n | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.0f%%", (m > 0 ? (v[NR] - v[1]) / m * 100 : 0) }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
smaller() { awk -v a="$1" -v b="$2" 'BEGIN { print (a < b) ? a : b }'; }

summary=()
# target NAME VALUE LIMIT [strict]: met, or missed by how much (strict: below the limit)
target() {
  local verdict
  verdict=$(awk -v r="$2" -v l="$3" -v s="${4:-}" 'BEGIN {
    if (r < l || (s == "" && r == l)) printf "met, margin %.0f%%", (1 - r / l) * 100
    else printf "missed by %.0f%%", (r / l - 1) * 100 }')
  summary+=("$(printf '%-52s %7s (target %s %s): %s' "$1" "$2" "$([ -n "${4:-}" ] && echo '<' || echo '<=')" "$3" "$verdict")")
}

# One run of a tool of the current measurement: the variables set by measure() say what.
#   tolva  tolvarun on each of $tlvs          rg, rgj1, rgmap  rg -F (-j1, --no-mmap) on $what
#   grep   grep -F on $what                   floor            the floor on $floorarg
#   wine   tolvarun.exe on each of $wintlvs   linux            tolvarun on each of $tlvs
invoke() {
  local tool=$1 t
  case $tool in
    tolva | linux) for t in "${tlvs[@]}"; do "${prefix[@]}" "$bin/tolvarun" "$t" || true; done ;;
    wine) for t in "${wintlvs[@]}"; do "$WINE" "$winbin/tolvarun.exe" "$t" || true; done ;;
    rg) "${prefix[@]}" rg -F "${flags[@]}" -- "$target" "${what[@]}" || true ;;
    rgj1) "${prefix[@]}" rg -j1 -F "${flags[@]}" -- "$target" "${what[@]}" || true ;;
    rgmap) "${prefix[@]}" rg --no-mmap -F "${flags[@]}" -- "$target" "${what[@]}" || true ;;
    rgdir) "${prefix[@]}" rg -F "${flags[@]}" -- "$target" "${dirs[@]}" || true ;;
    rgdirj1) "${prefix[@]}" rg -j1 -F "${flags[@]}" -- "$target" "${dirs[@]}" || true ;;
    grep) "${prefix[@]}" grep -F "${flags[@]}" -- "$target" "${what[@]}" || true ;;
    grepdir) "${prefix[@]}" grep -rF "${flags[@]}" -- "$target" "${dirs[@]}" || true ;;
    floor) "${prefix[@]}" "$bin/$floorprog" "$floorarg" "$target" ;;
  esac
}
label() {
  case $1 in
    tolva) echo tolvarun ;; rgj1) echo "rg -j1" ;; rgmap) echo "rg --no-mmap" ;;
    rgdir) echo "rg on the dir" ;; rgdirj1) echo "rg -j1 on the dir" ;; grepdir) echo "grep -r on the dir" ;; wine) echo "tolvarun.exe" ;;
    linux) echo "tolvarun (Linux)" ;; *) echo "$1" ;;
  esac
}

# measure NAME COLD TOOL...: RUNS rounds of every tool in turn; prints the medians and ratios
# to the first tool, and leaves each tool's median in med[TOOL].
declare -A med
measure() {
  local name=$1 cold=$2
  shift 2
  local tools=("$@") tool r start t
  for tool in "${tools[@]}"; do : >"$out/t.$tool"; done
  for ((r = 0; r < runs; r++)); do
    for tool in "${tools[@]}"; do
      if [ "$cold" = yes ]; then
        for f in "${what[@]}"; do dd if="$f" iflag=nocache count=0 status=none; done
      fi
      start=$(now)
      invoke "$tool" >"$out/$tool.txt" 2>/dev/null
      t=$(now)
      awk -v a="$start" -v b="$t" 'BEGIN { printf "%.4f\n", b - a }' >>"$out/t.$tool"
    done
  done
  local first=${tools[0]} line
  for tool in "${tools[@]}"; do med[$tool]=$(median <"$out/t.$tool"); done
  line=$(printf '%-26s %s %.3f ±%s' "$name" "$(label "$first")" "${med[$first]}" "$(spread <"$out/t.$first")")
  for tool in "${tools[@]:1}"; do
    line+=$(printf ' | %s %.3f (%s)' "$(label "$tool")" "${med[$tool]}" "$(ratio "${med[$first]}" "${med[$tool]}")")
  done
  echo "$line"
}

# The peak memory of one tolvarun run over each of $tlvs (the largest), in MiB, and its lines.
peak() {
  local t k max=0
  for t in "${tlvs[@]}"; do
    k=$(/usr/bin/time -f "%M" "${prefix[@]}" "$bin/tolvarun" "$t" 2>&1 >/dev/null | tail -1)
    [ "$k" -gt "$max" ] && max=$k
  done
  awk -v k="$max" 'BEGIN { printf "%.1f", k / 1024 }'
}
lines_of() { grep -c . "$out/$1.txt" || true; }

# search NAME MODE TARGET COLD FILE: one file, against rg in both its modes, grep and the floor.
search_one() {
  local name=$1 mode=$2 file=$5
  target=$3
  flags=() prefix=() what=("$file") floorprog=floor_scan floorarg=$file
  local case=True numbers=False
  [[ " $mode " == *" -i "* ]] && { flags+=(-i); case=False; }
  [[ " $mode " == *" -n "* ]] && { flags+=(-n); numbers=True; }
  options "$out/run.tlv" "$case" 3 "$numbers" "$target" "$file"
  tlvs=("$out/run.tlv")
  measure "$name ${mode:-plain}" "$4" tolva rg rgmap grep floor
  local lt lr best p
  lt=$(lines_of tolva)
  lr=$(lines_of rg)
  if [ "$lt" != "$lr" ]; then
    echo "compare.sh: tolvarun and rg found different lines in $name $mode: $lt, $lr" >&2
    exit 1
  fi
  p=$(peak)
  echo "    lines $lt, peak $p MiB"
  best=$(smaller "${med[rg]}" "${med[rgmap]}")
  target "$name ${mode:-plain}: tolvarun / rg (faster mode)" "$(ratio "${med[tolva]}" "$best")" 0.5
  [ "$4" = yes ] || target "$name ${mode:-plain}: tolvarun / floor" "$(ratio "${med[tolva]}" "${med[floor]}")" 1.3
  target "$name ${mode:-plain}: peak memory in MiB" "$p" 64 strict
}

# search_many NAME LIST TARGET [TOOL...]: the files of a list, against rg and grep on the same
# list in one call, rg -j1, the floor and the tools given.
search_many() {
  local name=$1 list=$2
  target=$3
  shift 3
  flags=() prefix=() floorprog=floor_files floorarg=$list
  mapfile -t what <"$list"
  options_from "$out/run.tlv" True 2 False "$target" "$list"
  tlvs=("$out/run.tlv")
  measure "$name" no tolva rg rgj1 grep floor "$@"
  local p
  p=$(peak)
  echo "    lines $(lines_of tolva), peak $p MiB"
  target "$name: tolvarun / rg" "$(ratio "${med[tolva]}" "${med[rg]}")" 0.5
  target "$name: tolvarun / rg -j1" "$(ratio "${med[tolva]}" "${med[rgj1]}")" 0.25
  target "$name: tolvarun / floor" "$(ratio "${med[tolva]}" "${med[floor]}")" 1.3
  target "$name: peak memory in MiB" "$p" 64 strict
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
  lc=$(lines_of cp1252)
  lu=$(lines_of utf8)
  if [ "$lc" != "$lu" ]; then
    echo "compare.sh: the code pages found different lines for ${mode:-plain}: $lc, $lu" >&2
    exit 1
  fi
  mc=$(median <"$out/t.cp1252"); mu=$(median <"$out/t.utf8")
  printf '%-26s Windows-1252 %.3f | UTF-8 %.3f (%s) | lines %s, search text "%s"\n' \
    "utf8 ${mode:-plain}" "$mc" "$mu" "$(ratio "$mu" "$mc")" "$lc" "$shown"
  if [ "$mode" = -i ]; then
    target "utf8 -i \"$shown\": UTF-8 / Windows-1252" "$(ratio "$mu" "$mc")" 1.3
  else
    target "utf8 plain \"$shown\": UTF-8 / Windows-1252" "$(ratio "$mu" "$mc")" 1.1
  fi
}

# The Windows build and a Wine prefix of its own, made on first use.
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver
winbin=$winbuild/bin
wine_ready=
wine_setup() {
  [ -n "$wine_ready" ] && return 0
  [ -x "$WINE" ] || { echo "compare.sh: Wine is missing (apt-get install wine64)" >&2; exit 1; }
  echo "Building tolvarun.exe in $winbuild ..."
  cmake -S "$root" -B "$winbuild" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVA_BUILD_UI=OFF \
    -DTOLVA_BUILD_TESTS=OFF -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >/dev/null
  cmake --build "$winbuild" -j6 --target tolvarun >/dev/null
  # Windows-1252 as the ANSI code page, as the Linux build has; no Mono, Gecko or menus.
  export WINEPREFIX=$corpus/wineprefix WINEDEBUG=-all LC_ALL=C.UTF-8
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  [ -d "$WINEPREFIX" ] || "$WINE" wineboot -i >/dev/null 2>&1 || true
  # One server for every run, as on a desktop where Wine is already up.
  "$WINESERVER" -p
  trap '"$WINESERVER" -k >/dev/null 2>&1 || true' EXIT
  wine_ready=1
}
windows_path() { echo "Z:${1//\//\\}"; }

echo "Machine: $(nproc) processors, shared with other users building while this runs (load" \
  "$(cut -d' ' -f1-3 /proc/loadavg)); $runs runs per tool; times in seconds (medians, ±spread)"

for w in "${workloads[@]}"; do
  case $w in
    small) search_many small "$corpus/small/list.abs" Tolva ;;
    tree)
      if [ ! -e tree.list ]; then
        find "$tree" -type f -print0 | xargs -0 grep -Il . 2>/dev/null | head -n 32767 >tree.list || true
      fi
      tr '\n' '\0' <tree.list | xargs -0 cat >/dev/null 2>&1 || true
      dirs=("$tree")
      echo "tree: $(wc -l <tree.list) text files of $tree"
      search_many "tree ($tree)" "$corpus/tree.list" errno rgdir
      target "tree: tolvarun / rg on the dir" "$(ratio "${med[tolva]}" "${med[rgdir]}")" 0.5 ;;
    tiny)
      generate tiny/list9.txt --tiny tiny 300000 5
      cat tiny/list?.txt >tiny/all.txt
      target=Tolva flags=() prefix=() floorprog=floor_files floorarg=$corpus/tiny/all.txt
      what=() dirs=("$corpus/tiny")
      tlvs=()
      for l in 0 1 2 3 4 5 6 7 8 9; do
        options_from "$out/tiny$l.tlv" True 2 False Tolva "tiny/list$l.txt"
        tlvs+=("$out/tiny$l.tlv")
      done
      find tiny -type f -name '*.txt' -path '*/t*' -exec cat {} + >/dev/null
      measure "tiny (300,000 files)" no tolva rgdir rgdirj1 grepdir floor
      p=$(peak)
      echo "    lines $(lines_of tolva), peak $p MiB"
      target "tiny: tolvarun / rg" "$(ratio "${med[tolva]}" "${med[rgdir]}")" 0.5
      target "tiny: tolvarun / rg -j1" "$(ratio "${med[tolva]}" "${med[rgdirj1]}")" 0.25
      target "tiny: tolvarun / floor" "$(ratio "${med[tolva]}" "${med[floor]}")" 1.3
      target "tiny: peak memory in MiB" "$p" 64 strict ;;
    dense) search_one dense "" Tolva no dense.txt ;;
    long)
      search_one long "" Tolva no long.txt
      search_one long -n Tolva no long.txt
      search_one long absent Qzxjv no long.txt ;;
    big)
      cat big.txt >/dev/null  # into the page cache
      for mode in "" -i -n "-i -n"; do search_one big "$mode" Tolva no big.txt; done ;;
    huge)
      [ -e huge.txt ] || cat big.txt big.txt big.txt big.txt >huge.txt
      cat huge.txt >/dev/null
      # "TOLVA" as written: 6,508 lines, where "Tolva" would run the 16-bit total out.
      search_one huge "" TOLVA no huge.txt
      search_one huge -n TOLVA no huge.txt ;;
    cold) search_one cold "" Tolva yes big.txt ;;
    utf8)
      [ -e cp1252.txt ] || head -c 268435456 big.txt |
        LC_ALL=C sed -E 's/([Oo][Ll][Vv])[Aa]/\1\xe4/g' >cp1252.txt
      [ -e utf8.txt ] || head -c 268435456 big.txt |
        LC_ALL=C sed -E 's/([Oo][Ll][Vv])[Aa]/\1\xc3\xa4/g' >utf8.txt
      cat cp1252.txt utf8.txt >/dev/null
      for mode in "" -i; do codepages "$mode" $'Tolv\xe4' $'Tolv\xc3\xa4' $'Tolv\xc3\xa4'; done
      # ASCII whose s and i have forms of another length in UTF-8 (the long s, the dotless i).
      codepages -i sin sin sin ;;
    scaling)
      cat big.txt >/dev/null
      for mask in 0 0-1 0-3 0-7 all; do
        flags=() target=Tolva
        if [ $mask = all ]; then prefix=(); else prefix=(taskset -c "$mask"); fi
        options "$out/run.tlv" True 3 False Tolva big.txt
        tlvs=("$out/run.tlv") what=(big.txt) floorprog=floor_scan floorarg=big.txt
        measure "scaling big, cpus $mask" no tolva rg rgmap floor
        best=$(smaller "${med[rg]}" "${med[rgmap]}")
        target "scaling big, cpus $mask: tolvarun / rg (faster mode)" "$(ratio "${med[tolva]}" "$best")" 0.5
        target "scaling big, cpus $mask: tolvarun / floor" "$(ratio "${med[tolva]}" "${med[floor]}")" 1.3
        options_from "$out/run.tlv" True 2 False Tolva small/list.abs
        mapfile -t what <small/list.abs
        floorprog=floor_files floorarg=$corpus/small/list.abs
        measure "scaling small, cpus $mask" no tolva rg rgj1 floor
        target "scaling small, cpus $mask: tolvarun / rg" "$(ratio "${med[tolva]}" "${med[rg]}")" 0.5
        target "scaling small, cpus $mask: tolvarun / floor" "$(ratio "${med[tolva]}" "${med[floor]}")" 1.3
      done
      prefix=() ;;
    wine)
      wine_setup
      cat big.txt >/dev/null
      flags=() prefix=()
      for t in Tolva Qzxjv; do
        options "$out/w$t.tlv" True 3 False $t big.txt
        options "$out/w$t.win.tlv" True 3 False $t "$(windows_path "$corpus/big.txt")"
      done
      tlvs=("$out/wTolva.tlv") wintlvs=("$(windows_path "$out/wTolva.win.tlv")")
      measure "wine 1 GiB, 16,000 matching" no wine linux
      wm=${med[wine]} lm=${med[linux]}
      echo "    lines $(lines_of wine) (Linux: $(lines_of linux))"
      tlvs=("$out/wQzxjv.tlv") wintlvs=("$(windows_path "$out/wQzxjv.win.tlv")")
      measure "wine 1 GiB, no match" no wine linux
      wn=${med[wine]}
      target "wine 1 GiB: with matches / without" "$(ratio "$wm" "$wn")" 1.3
      options_from "$out/wsmall.tlv" True 2 False Tolva small/list.abs
      sed 's|^|Z:|; s|/|\\|g' small/list.abs >"$out/wsmall.list"
      options_from "$out/wsmall.win.tlv" True 2 False Tolva "$out/wsmall.list"
      tlvs=("$out/wsmall.tlv") wintlvs=("$(windows_path "$out/wsmall.win.tlv")")
      measure "wine 30,000 files" no wine linux ;;
    *) echo "compare.sh: no workload $w" >&2; exit 2 ;;
  esac
done
echo
echo "Targets:"
printf '  %s\n' "${summary[@]}"
