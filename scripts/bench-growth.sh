#!/usr/bin/env bash
# How the work of each page of bench/growth/ grows with its size: every page runs at its own
# size n (the literal of its line "var n = ...;", times --scale) and at 4n, on the executable
# form, on the plain tree and loaded from its compiled page, and the script prints the CPU
# times (user and system, the best of the runs, default 3), the ratio of the whole runs at
# 4n and n, and the ratio of the work (each run less the same page's run at size 0, which
# is start-up and compiling) when the work at n is long enough to tell (20 ms). Linear work
# gives about 4; work that grows with the square, 16 and more.
#   scripts/bench-growth.sh [--scale K] [runs] [page...]
set -euo pipefail
cd "$(dirname "$0")/.."

runs=3
scale=1
pages=()
while [ $# -gt 0 ]; do
  case $1 in
    --scale) scale=$2; shift ;;
    [0-9]*) runs=$1 ;;
    *) pages+=("bench/growth/$1.vyh") ;;
  esac
  shift
done
[ ${#pages[@]} -gt 0 ] || pages=(bench/growth/*.vyh)

scripts/build.sh build-release -DCMAKE_BUILD_TYPE=Release -DVY_BUILD_TESTS=OFF >/dev/null
vyrun=build-release/bin/vyrun
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

sized() {  # page size -> a copy of the page at that size
  local page=$1 size=$2 copy
  copy=$work/$(basename "$page" .vyh)_$size.vyh
  if [ "$(grep -cE '^var n = [0-9]+;' "$page")" != 1 ]; then
    echo "bench-growth.sh: $page must write its size once as \"var n = ...;\"" >&2
    exit 1
  fi
  sed -E "s/^var n = [0-9]+;/var n = $size;/" "$page" >"$copy"
  echo "$copy"
}
best_ms() {  # command... -> the least CPU time (user + system) of the runs, in ms; output to $work/out
  local best= t
  for ((r = 0; r < runs; r++)); do
    t=$( { TIMEFORMAT='%3U %3S'; time "$@" >"$work/out"; } 2>&1 | awk '{ printf "%d", ($1 + $2) * 1000 }')
    if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
  done
  echo "$best"
}
run_form() {  # form page -> runs the page on that form
  case $1 in
    executable) "$vyrun" "$2" ;;
    plain) "$vyrun" --plain-tree "$2" ;;
    saved) "$vyrun" "${2%.vyh}.vyhc" ;;
  esac
}

printf '%-18s %-10s %8s %8s %8s %8s %7s %7s\n' page form n "0 ms" "n ms" "4n ms" whole work
for page in "${pages[@]}"; do
  n=$(($(sed -nE 's/^var n = ([0-9]+);/\1/p' "$page") * scale))
  declare -A copies=()
  for size in 0 "$n" $((4 * n)); do
    copies[$size]=$(sized "$page" "$size")
    "$vyrun" --save "${copies[$size]}" >/dev/null
  done
  expected=
  for form in executable plain saved; do
    declare -A ms=()
    for size in 0 "$n" $((4 * n)); do
      ms[$size]=$(best_ms run_form $form "${copies[$size]}")
      if [ "$size" = "$n" ]; then
        # Every form must print what the first one printed.
        [ -z "$expected" ] && expected=$(cat "$work/out")
        [ "$(cat "$work/out")" = "$expected" ] || { echo "bench-growth.sh: $page ($form) printed another output" >&2; exit 1; }
      fi
    done
    ratios=$(awk -v z="${ms[0]}" -v a="${ms[$n]}" -v b="${ms[$((4 * n))]}" 'BEGIN {
      printf "%.1f ", b / (a > 0 ? a : 1)
      if (a - z >= 20) printf "%.1f", (b - z) / (a - z); else printf "-" }')
    printf '%-18s %-10s %8s %8s %8s %8s %7s %7s\n' "$(basename "$page" .vyh)" "$form" "$n" "${ms[0]}" "${ms[$n]}" \
      "${ms[$((4 * n))]}" $ratios
  done
done
