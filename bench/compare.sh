#!/usr/bin/env bash
# Compares tolvarun with rg -F, grep -F and the floors on every benchmark workload, generated
# with fixed seeds into bench/corpus/ on first use:
#   small    30,000 files of 2-20 KiB given as an explicit list, the search text in 30 of them,
#            against rg and grep on the same list
#   tree     the text files of /usr/include (TREE) for "errno", against rg walking the directory
#   tiny     300,000 files of 40-400 bytes, against rg walking their directory
#   linux    the Linux 6.1 source (LINUX_TREE) for "errno", against rg walking it
#            (apt-get install linux-source-6.1, then unpack /usr/src/linux-source-6.1.tar.xz)
#   folders  TREE and LINUX_TREE each as the one folder entry of an options file, for "errno",
#            against rg --no-ignore walking it: both leave out hidden files, binary ones and links
#   dense    a 17 MB file of 290,000 lines, 25,844 with "Tolva" as the search writes it
#   wide     1 GiB of 32,000 lines of 33 KB, every one with the text: 1 GiB of output
#   long     512 MiB of 100 KB-1 MB lines, 58 matching (35 MB out), and a search text it lacks
#   big      a 1 GiB CR LF file in the page cache: case-sensitive and -insensitive, with and
#            without line numbers
#   huge     a 4 GiB file (big four times), past the 2 GiB from which its lines are counted,
#            searched for "TOLVA" (6,508 lines)
#   utf8     the first 256 MiB of big with "Tolva" written "Tolv\u00e4": in UTF-8 for the non-ASCII
#            text against rg and grep, and once in Windows-1252 against the same in UTF-8
#   utf16    that UTF-8 text as UTF-16 LE with its byte-order mark, against the UTF-8 file
#   scaling  the small files and big under taskset -c 0, 0-1, 0-3 and 0-7
#   cold     big with the machine's page cache dropped before every run (root; named only on
#            the command line, since it empties the cache of everything else on the machine)
#   wine     the Windows build under Wine against the Linux build: 1 GiB with and without
#            matches, and the 30,000 files
# In the tree, tiny and linux rows a tree's entries are its files (rg's, hidden ones too) in lists
# of up to 32,767 (tolvarun runs once per list, and the times are summed); in the folders rows the
# tree is one folder entry.
# The floors do only the work that cannot be avoided: floor_scan views one file through its
# memory map (or reads it, with --read) and runs memchr for a byte it lacks over every window on
# every allowed processor, and a row's floor is the faster of the two; floor_files opens, reads
# and closes each listed file on every allowed processor.
# Every tool runs under the same taskset (CPUS), gets the same options and writes its lines to
# a file; the lines of every tool are compared with tolvarun's on every row. Each figure is the
# median wall time of RUNS (at least 7) rounds, the tools taking turns, with its spread
# ((slowest - fastest) / median) and the tool's peak memory (the largest process, through
# /usr/bin/time). The targets are printed at the end as met or missed by how much.
#   bench/compare.sh [workload...]   environment: RUNS (7), CPUS (0-7, or every processor when
#                                    there are fewer), TOLVA_BUILD_DIR, CORPUS_DIR,
#                                    TOLVA_WINDOWS_BUILD_DIR, TREE, LINUX_TREE
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
source "$root/scripts/options-file.sh"
build=${TOLVA_BUILD_DIR:-$root/build-bench}
winbuild=${TOLVA_WINDOWS_BUILD_DIR:-$root/build-bench-win}
runs=${RUNS:-7}
corpus=${CORPUS_DIR:-$here/corpus}
tree=${TREE:-/usr/include}
linux_tree=${LINUX_TREE:-/work/bench-data/linux-source-6.1}
processors=$(nproc)
cpus=${CPUS:-0-$((processors < 8 ? processors - 1 : 7))}
out=$corpus/out
workloads=("$@")
[ ${#workloads[@]} -gt 0 ] ||
  workloads=(small tree tiny linux folders dense wide long big huge utf8 utf16 scaling wine)
[ "$runs" -ge 7 ] || { echo "compare.sh: RUNS must be 7 or more" >&2; exit 2; }

for tool in rg grep taskset iconv /usr/bin/time; do
  command -v "$tool" >/dev/null ||
    { echo "compare.sh: $tool is missing (apt-get install ripgrep grep util-linux libc-bin time)" >&2; exit 1; }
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

# tlv FILE [SETTING=VALUE...] [-- ENTRY...]: an options file (scripts/options-file.sh) with the
# benchmark's defaults for the settings it does not name: case-sensitive "Tolva", no names, no
# numbers, the lines shown, results to the window, which for tolvarun is standard output, and no
# results file.
tlv() {
  tolva_options_file "$1" CaseSensitive=True DisplayFileNames=3 MatchesPerLine=1 Target=Tolva \
    "${@:2}" || exit 2
}

# tree_lists NAME DIR: the files of a tree that rg would search walking it (hidden ones and
# ignored ones too: rg runs with -uu), less the binary ones, in lists of up to 32,767 names
# (what a list can hold): NAME.list.00, .01, ... Sets lists to their names. Made anew on every
# run, since a tree such as /usr/include changes with what the machine installs.
tree_lists() {
  local name=$1 dir=$2
  rm -f "$name".list.*
  rg -uu --files "$dir" | LC_ALL=C sort | tr '\n' '\0' | LC_ALL=C xargs -0 grep -Il '' |
    split -d -l 32767 - "$name.list."
  mapfile -t lists < <(compgen -G "$name.list.*" | sort)
}

now() { echo "$EPOCHREALTIME"; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
spread() { sort -n | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.0f%%", (m > 0 ? (v[NR] - v[1]) / m * 100 : 0) }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
smaller() { awk -v a="$1" -v b="$2" 'BEGIN { print (a < b) ? a : b }'; }

summary=()
# target NAME VALUE LIMIT [below|atleast]: met, or missed by how much (below: strictly less;
# atleast: the value must reach the limit; otherwise at most the limit)
target() {
  local verdict sign
  case ${4:-} in below) sign='<' ;; atleast) sign='>=' ;; *) sign='<=' ;; esac
  verdict=$(awk -v r="$2" -v l="$3" -v s="${4:-}" 'BEGIN {
    if (s == "atleast") { if (r >= l) printf "met, margin %.0f%%", (r / l - 1) * 100
                          else printf "missed by %.0f%%", (1 - r / l) * 100; exit }
    if (r < l || (s == "" && r == l)) printf "met, margin %.0f%%", (1 - r / l) * 100
    else printf "missed by %.0f%%", (r / l - 1) * 100 }')
  summary+=("$(printf '%-58s %7s (target %s %s): %s' "$1" "$2" "$sign" "$3" "$verdict")")
}

# What one round of a tool runs; the variables of the row say on what.
#   tolva, tolva2  tolvarun on each of $tlvs ($tlvs2), under $locale ($locale2)
#   rg, rgj1, rgmap  rg -F (-j1, --no-mmap) on $what    rgdir  rg -uu -F walking $dirs
#   rgni  rg --no-ignore -F walking $dirs
#   grep  grep -F on $what    grepdir  grep -rF on $dirs    floor  the floor: $floor
#   wine  tolvarun.exe on each of $wintlvs under Wine
pin=()
locale=C locale2=C
invoke() {
  local tool=$1 t
  local time=(/usr/bin/time -a -o "$out/m.$tool" -f %M)
  case $tool in
    tolva) for t in "${tlvs[@]}"; do LC_ALL=$locale "${time[@]}" "${pin[@]}" "$bin/tolvarun" "$t" || true; done ;;
    tolva2) for t in "${tlvs2[@]}"; do LC_ALL=$locale2 "${time[@]}" "${pin[@]}" "$bin/tolvarun" "$t" || true; done ;;
    wine) for t in "${wintlvs[@]}"; do "${time[@]}" "${pin[@]}" "$WINE" "$winbin/tolvarun.exe" "$t" || true; done ;;
    rg) LC_ALL=$locale "${time[@]}" "${pin[@]}" rg -F "${flags[@]}" -- "$target" "${what[@]}" || true ;;
    rgj1) LC_ALL=$locale "${time[@]}" "${pin[@]}" rg -j1 -F "${flags[@]}" -- "$target" "${what[@]}" || true ;;
    rgmap) LC_ALL=$locale "${time[@]}" "${pin[@]}" rg --no-mmap -F "${flags[@]}" -- "$target" "${what[@]}" || true ;;
    rgdir) LC_ALL=$locale "${time[@]}" "${pin[@]}" rg -uu -F "${flags[@]}" -- "$target" "${dirs[@]}" || true ;;
    rgni) LC_ALL=$locale "${time[@]}" "${pin[@]}" rg --no-ignore -F "${flags[@]}" -- "$target" "${dirs[@]}" || true ;;
    grep) LC_ALL=$locale "${time[@]}" "${pin[@]}" grep -F "${flags[@]}" -- "$target" "${what[@]}" || true ;;
    grepdir) LC_ALL=$locale "${time[@]}" "${pin[@]}" grep -rF "${flags[@]}" -- "$target" "${dirs[@]}" || true ;;
    floor) "${time[@]}" "${pin[@]}" "${floor[@]}" ;;
    floorread) "${time[@]}" "${pin[@]}" "${floor[0]}" --read "${floor[@]:1}" ;;
  esac
}
label() {
  case $1 in
    tolva) echo "${label1:-tolvarun}" ;; tolva2) echo "$label2" ;; rgj1) echo "rg -j1" ;;
    rgmap) echo "rg --no-mmap" ;; rgdir) echo "rg walking the dir" ;;
    rgni) echo "rg --no-ignore walking it" ;;
    grepdir) echo "grep -r on the dir" ;; wine) echo "tolvarun.exe (Wine)" ;;
    floor) echo "floor (${floor[0]##*/})" ;; floorread) echo "floor (floor_scan --read)" ;;
    *) echo "$1" ;;
  esac
}

# The lines a tool gave, in one form for every tool: the line end taken off, tolvarun's
# "0001 " numbers written as rg writes them ("1:"), and where names are shown (shape many),
# each line after the name of its file, as "name:line", sorted. Prints the count and a digest.
shape=one
normalized() {
  local tool=$1 file=$out/$1.txt
  case $tool in floor*) echo "-"; return ;; esac
  {
    if [ "$shape" = many ]; then
      if [ "${tool:0:5}" = tolva ]; then
        # A line that is one of the listed names begins that file's lines.
        LC_ALL=C awk 'FNR == NR { names[$0] = 1; next } { sub(/\r$/, "") }
          ($0 in names) { name = $0; next } { print name ":" $0 }' <(cat "${lists[@]}") "$file"
      else
        LC_ALL=C sed 's/\r$//' "$file"
      fi | LC_ALL=C sort
    elif [ "${tool:0:5}" = tolva ] || [ "$tool" = wine ]; then
      LC_ALL=C sed -E 's/\r$//; s/^0*([0-9]+) /\1:/' "$file"
    else
      LC_ALL=C sed 's/\r$//' "$file"
    fi
  } | tee >(md5sum | cut -c1-12 >"$out/digest") | wc -l | tr -d '\n'
  echo " $(cat "$out/digest")"
}

# measure ROW TOOL...: RUNS rounds of every tool in turn (the first round also shapes each
# tool's lines), then one table line per tool: its median, spread, the first tool's median
# divided by its own, its peak memory and its lines (marked where they differ from the first
# tool's; a floor gives none). Leaves each tool's median in med[TOOL], peak in peak[TOOL].
declare -A med peak check
measure() {
  local row=$1
  shift
  local tools=("$@") tool r start t first=$1
  for tool in "${tools[@]}"; do : >"$out/t.$tool"; : >"$out/m.$tool"; done
  for ((r = 0; r < runs; r++)); do
    for tool in "${tools[@]}"; do
      [ -z "${before_run:-}" ] || $before_run
      : >"$out/$tool.txt"
      start=$(now)
      invoke "$tool" >>"$out/$tool.txt" 2>/dev/null
      t=$(now)
      awk -v a="$start" -v b="$t" 'BEGIN { printf "%.4f\n", b - a }' >>"$out/t.$tool"
      [ "$r" -gt 0 ] || check[$tool]=$(normalized "$tool")
      : >"$out/$tool.txt"
    done
  done
  local lines shown=$row
  for tool in "${tools[@]}"; do
    med[$tool]=$(median <"$out/t.$tool")
    peak[$tool]=$(sort -n "$out/m.$tool" | tail -1 | awk '{ printf "%.1f", $1 / 1024 }')
    lines=${check[$tool]% *}
    if [ "$lines" != - ] && [ "${check[$tool]}" != "${check[$first]}" ]; then
      if [ "${lines_by_count:-}" = yes ] && [ "$lines" = "${check[$first]% *}" ]; then
        :  # the same lines in another form of text
      else
        lines+=" (differ)"
        summary+=("$(printf '%-58s lines %s, %s: %s' "$row" "$(label "$first")" "$(label "$tool")" "${check[$first]% *}, ${check[$tool]% *}")")
      fi
    fi
    printf '%-34s %-24s %8.3f %7s %8s %9s  %s\n' "$shown" "$(label "$tool")" "${med[$tool]}" \
      "$(spread <"$out/t.$tool")" "$(ratio "${med[$first]}" "${med[$tool]}")" "${peak[$tool]}" "$lines"
    shown=
  done
}

# one ROW MODE TEXT FILE: one file, against rg in both its modes, grep and the floor: viewing
# or reading, whichever is faster here.
one() {
  local row=$1 mode=$2 file=$4
  target=$3
  flags=() what=("$file") floor=("$bin/floor_scan" "$file") shape=one
  local case=True numbers=False best
  [[ " $mode " == *" -i "* ]] && { flags+=(-i); case=False; }
  [[ " $mode " == *" -n "* ]] && { flags+=(-n); numbers=True; }
  tlv "$out/run.tlv" CaseSensitive=$case DisplayLineNumbers=$numbers Target="$target" -- "$file"
  tlvs=("$out/run.tlv")
  measure "$row ${mode:-plain}" tolva rg rgmap grep floor floorread
  best=$(smaller "${med[rg]}" "${med[rgmap]}")
  med[floor]=$(smaller "${med[floor]}" "${med[floorread]}")
  row="$row ${mode:-plain}"
  if [ "${output_bound:-}" = yes ]; then
    target "$row: tolvarun / the best of rg and grep" "$(ratio "${med[tolva]}" "$(smaller "$best" "${med[grep]}")")" 1.0
  else
    target "$row: tolvarun / rg (faster mode)" "$(ratio "${med[tolva]}" "$best")" 0.5
  fi
  target "$row: tolvarun / floor" "$(ratio "${med[tolva]}" "${med[floor]}")" 1.2
  target "$row: tolvarun peak memory in MiB" "${peak[tolva]}" 32 below
}

# many ROW TEXT [TOOL...]: the files of $lists (one options file each), with file names as rg
# shows them, against the tools given and the read floor.
many() {
  local row=$1 l
  target=$2
  shift 2
  flags=() shape=many floor=("$bin/floor_files" "${lists[@]}") tlvs=() what=()
  for l in "${!lists[@]}"; do
    tlv "$out/many$l.tlv" DisplayFileNames=2 Target="$target" list="${lists[$l]}"
    tlvs+=("$out/many$l.tlv")
  done
  [ ${#lists[@]} -gt 1 ] || mapfile -t what <"${lists[0]}"
  # Into the page cache, names and contents.
  "${floor[@]}" >/dev/null
  measure "$row" tolva "$@" floor
  target "$row: tolvarun / read floor" "$(ratio "${med[tolva]}" "${med[floor]}")" 1.2
  target "$row: tolvarun peak memory in MiB" "${peak[tolva]}" 32 below
}

# folder ROW DIR TEXT: DIR as the one entry of an options file, with file names as rg shows
# them, against rg --no-ignore walking it and the read floor over the files rg searches.
folder() {
  local row=$1 dir=$2 names
  target=$3
  names=$out/folder.names
  rg --no-ignore --files "$dir" | LC_ALL=C sort >"$names"
  lists=("$names") dirs=("$dir") flags=() shape=many what=() tlvs=("$out/folder.tlv")
  floor=("$bin/floor_files" "$names")
  tlv "$out/folder.tlv" DisplayFileNames=2 Target="$target" -- "$dir"
  "${floor[@]}" >/dev/null
  measure "$row" tolva rgni floor
  target "$row: tolvarun / rg --no-ignore" "$(ratio "${med[tolva]}" "${med[rgni]}")" 0.8
  target "$row: tolvarun peak memory in MiB" "${peak[tolva]}" 32 below
}

# The machine's page cache emptied, where this user may: before every run of the cold rows.
drop_caches() { sync; echo 3 >/proc/sys/vm/drop_caches; }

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

echo "Machine: $processors processors, shared with others building while this runs (load" \
  "$(cut -d' ' -f1-3 /proc/loadavg) at the start); every tool under taskset -c $cpus; $runs" \
  "rounds, the tools in turn"
echo "Times in seconds (medians); spread: (slowest - fastest) / median; first/this: the row's" \
  "first tool's median over this tool's; peak: the largest process"
printf '%-34s %-24s %8s %7s %8s %9s  %s\n' row tool median spread first/this "peak MiB" lines
pin=(taskset -c "$cpus")

for w in "${workloads[@]}"; do
  case $w in
    small)
      lists=("$corpus/small/list.abs")
      many "small (30,000 files, a list)" Tolva rg rgj1 grep ;;
    tree)
      tree_lists tree "$tree"
      dirs=("$tree")
      many "tree ($tree, $(cat "${lists[@]}" | wc -l) files)" errno rgdir grepdir
      target "tree: tolvarun / rg walking the dir" "$(ratio "${med[tolva]}" "${med[rgdir]}")" 0.8 ;;
    tiny)
      if [ ! -d tiny ]; then
        "$bin/tolvacorpus" --tiny tiny 300000 5
        rm -f tiny/list?.txt  # rg walking the folder would search them too
      fi
      tree_lists tiny "$corpus/tiny"
      dirs=("$corpus/tiny")
      many "tiny (300,000 files)" Tolva rgdir grepdir
      target "tiny: tolvarun / rg walking the dir" "$(ratio "${med[tolva]}" "${med[rgdir]}")" 0.8 ;;
    folders)
      folder "folder $tree ($(rg --no-ignore --files "$tree" | wc -l) files)" "$tree" errno
      if [ -d "$linux_tree" ]; then
        folder "folder linux ($(rg --no-ignore --files "$linux_tree" | wc -l) files)" \
          "$linux_tree" errno
      else
        echo "folders: no tree at $linux_tree (LINUX_TREE)"
      fi ;;
    linux)
      if [ ! -d "$linux_tree" ]; then
        echo "linux: no tree at $linux_tree (LINUX_TREE): apt-get install linux-source-6.1 and" \
          "unpack /usr/src/linux-source-6.1.tar.xz"
        continue
      fi
      tree_lists linux "$linux_tree"
      dirs=("$linux_tree")
      many "linux ($(cat "${lists[@]}" | wc -l) files, ${#lists[@]} lists)" errno rgdir
      target "linux: tolvarun / rg walking the dir" "$(ratio "${med[tolva]}" "${med[rgdir]}")" 0.8 ;;
    dense) one dense "" Tolva dense.txt ;;
    wide)
      generate wide.txt --wide wide.txt 6
      cat wide.txt >/dev/null
      output_bound=yes one "wide (1 GiB out)" "" Tolva wide.txt ;;
    long)
      one long "" Tolva long.txt
      one long -n Tolva long.txt
      one "long absent" "" Qzxjv long.txt ;;
    big)
      cat big.txt >/dev/null  # into the page cache
      for mode in "" -i -n "-i -n"; do one big "$mode" Tolva big.txt; done ;;
    huge)
      [ -e huge.txt ] || cat big.txt big.txt big.txt big.txt >huge.txt
      cat huge.txt >/dev/null
      # "TOLVA" as written: 6,508 lines, where "Tolva" would run the 16-bit total out.
      one huge "" TOLVA huge.txt
      one huge -n TOLVA huge.txt ;;
    cold)
      if ! (drop_caches) 2>/dev/null; then
        echo "cold: the page cache cannot be dropped here (it needs root); no cold rows"
        continue
      fi
      # A first read right after the drop tells whether a disk answers or the host's cache.
      drop_caches
      start=$(now)
      cat big.txt >/dev/null
      t=$(now)
      rate=$(awk -v a="$start" -v b="$t" -v s="$(stat -c %s big.txt)" 'BEGIN { printf "%.1f", s / (b - a) / 1e9 }')
      echo "cold: 1 GiB read at $rate GB/s right after the drop$(awk -v r="$rate" 'BEGIN {
        if (r > 1.0) print ": faster than a disk, so the host'\''s cache still serves these reads" }')"
      before_run=drop_caches one cold "" Tolva big.txt ;;
    utf8)
      [ -e cp1252.txt ] || head -c 268435456 big.txt |
        LC_ALL=C sed -E 's/([Oo][Ll][Vv])[Aa]/\1\xe4/g' >cp1252.txt
      [ -e utf8.txt ] || head -c 268435456 big.txt |
        LC_ALL=C sed -E 's/([Oo][Ll][Vv])[Aa]/\1\xc3\xa4/g' >utf8.txt
      cat cp1252.txt utf8.txt >/dev/null
      locale=C.UTF-8
      one "utf8 \"Tolv\u00e4\"" "" $'Tolv\xc3\xa4' utf8.txt
      one "utf8 \"Tolv\u00e4\"" -i $'Tolv\xc3\xa4' utf8.txt
      # The same search in the two code pages, tolvarun against itself; "sin" has an s and an i
      # whose other forms have another length in UTF-8 (the long s, the dotless i).
      flags=() what=() shape=one
      for mode in "" -i sin; do
        case $mode in "") case=True t1=$'Tolv\xe4' t8=$'Tolv\xc3\xa4' ;; -i) case=False t1=$'Tolv\xe4' t8=$'Tolv\xc3\xa4' ;;
          sin) case=False t1=sin t8=sin ;; esac
        tlv "$out/cp1252.tlv" CaseSensitive=$case Target="$t1" -- cp1252.txt
        tlv "$out/utf8.tlv" CaseSensitive=$case Target="$t8" -- utf8.txt
        tlvs=("$out/utf8.tlv") tlvs2=("$out/cp1252.tlv") locale=C.UTF-8 locale2=C
        label1="tolvarun, UTF-8" label2="tolvarun, Windows-1252" lines_by_count=yes
        measure "code pages ${mode:-plain}" tolva tolva2
        target "code pages ${mode:-plain}: UTF-8 / Windows-1252" "$(ratio "${med[tolva]}" "${med[tolva2]}")" \
          "$([ -n "$mode" ] && echo 1.3 || echo 1.1)"
        label1= lines_by_count=
      done
      locale=C locale2=C ;;
    utf16)
      [ -e utf8.txt ] || { echo "utf16: run the utf8 workload first (it makes utf8.txt)"; continue; }
      [ -e utf16.txt ] || { printf '\xff\xfe'; iconv -f UTF-8 -t UTF-16LE utf8.txt; } >utf16.txt
      cat utf8.txt utf16.txt >/dev/null
      for mode in "" -i; do
        case=True
        [ -z "$mode" ] || case=False
        flags=($mode) what=(utf16.txt) floor=("$bin/floor_scan" --byte 255 utf16.txt) shape=one
        target=$'Tolv\xc3\xa4' locale=C.UTF-8 locale2=C.UTF-8
        tlv "$out/utf16.tlv" CaseSensitive=$case Target="$target" -- utf16.txt
        tlv "$out/utf8.tlv" CaseSensitive=$case Target="$target" -- utf8.txt
        tlvs=("$out/utf16.tlv") tlvs2=("$out/utf8.tlv") label2="tolvarun on the UTF-8 file"
        # rg gives the lines of a UTF-16 file in UTF-8: the counts are compared.
        lines_by_count=yes
        measure "utf16 ${mode:-plain}" tolva tolva2 rg floor floorread
        med[floor]=$(smaller "${med[floor]}" "${med[floorread]}")
        lines_by_count=
        target "utf16 ${mode:-plain}: tolvarun / the same text in UTF-8" "$(ratio "${med[tolva]}" "${med[tolva2]}")" 2.0
        target "utf16 ${mode:-plain}: tolvarun / floor" "$(ratio "${med[tolva]}" "${med[floor]}")" 1.2
      done
      locale=C locale2=C ;;
    scaling)
      cat big.txt >/dev/null
      declare -A speed=()
      for mask in 0 0-1 0-3 0-7; do
        pin=(taskset -c "$mask")
        lists=("$corpus/small/list.abs")
        many "scaling small, cpus $mask" Tolva
        speed[tolva.$mask]=${med[tolva]} speed[floor.$mask]=${med[floor]}
        one "scaling big, cpus $mask" "" Tolva big.txt
      done
      pin=(taskset -c "$cpus")
      tolva_up=$(ratio "${speed[tolva.0]}" "${speed[tolva.0-7]}")
      floor_up=$(ratio "${speed[floor.0]}" "${speed[floor.0-7]}")
      echo "scaling small, 1 -> 8 processors: tolvarun ${tolva_up}x, read floor ${floor_up}x"
      target "scaling small 1 -> 8: tolvarun's speed-up / the floor's" "$(ratio "$tolva_up" "$floor_up")" 0.8 atleast ;;
    wine)
      wine_setup
      cat big.txt >/dev/null
      flags=() shape=one
      for t in Tolva Qzxjv; do
        tlv "$out/w$t.tlv" Target=$t -- big.txt
        tlv "$out/w$t.win.tlv" Target=$t -- "$(windows_path "$corpus/big.txt")"
      done
      tlvs=("$out/wTolva.tlv") wintlvs=("$(windows_path "$out/wTolva.win.tlv")")
      measure "wine 1 GiB, 16,000 matching" wine tolva
      wm=${med[wine]}
      tlvs=("$out/wQzxjv.tlv") wintlvs=("$(windows_path "$out/wQzxjv.win.tlv")")
      measure "wine 1 GiB, no match" wine tolva
      wn=${med[wine]}
      target "wine 1 GiB: with matches / without" "$(ratio "$wm" "$wn")" 1.3
      sed 's|^|Z:|; s|/|\\|g' small/list.abs >"$out/wsmall.list"
      tlv "$out/wsmall.tlv" list=small/list.abs
      tlv "$out/wsmall.win.tlv" list="$out/wsmall.list"
      tlvs=("$out/wsmall.tlv") wintlvs=("$(windows_path "$out/wsmall.win.tlv")")
      lines_by_count=yes
      measure "wine 30,000 files" wine tolva
      lines_by_count= ;;
    *) echo "compare.sh: no workload $w" >&2; exit 2 ;;
  esac
done
echo
echo "Load at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "Targets and checks:"
printf '  %s\n' "${summary[@]}"
