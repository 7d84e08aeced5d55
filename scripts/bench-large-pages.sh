#!/usr/bin/env bash
# Compile and load of large pages: generates pages of the given sizes (scripts/large-page.py:
# functions, classes and HTML text), then for each measures with /usr/bin/time the processor time
# (user + system, steadier than wall time on a shared machine) and peak memory of compiling it (vyrun --save: compile, save, run) and of loading its compiled
# form (vyrun PAGE.vyhc: load, run), checks that both runs print the same, and prints the peak
# memory as a multiple of the source size and each time as a multiple of the previous size's.
# Then the same for 1 MB pages of chains of one operator ("||", "&&", text "+", int operators)
# of 10 and of 1,900 operands, with the long chains' peak memory as a multiple of the short
# ones': it should stay near 1 (CHAINS=0 leaves them out).
#   scripts/bench-large-pages.sh [megabytes...]      (default 1 5 20)
set -euo pipefail
cd "$(dirname "$0")/.."
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1 5 20)

[ -x /usr/bin/time ] || scripts/install-deps.sh time >/dev/null
scripts/build.sh build-release -DCMAKE_BUILD_TYPE=Release -DVY_BUILD_TESTS=OFF >/dev/null
vyrun=$PWD/build-release/bin/vyrun
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

measure() {  # name command... -> "seconds kilobytes" of the command, its output in name.out
  local name=$1
  shift
  /usr/bin/time -f '%U %S %M' -o "$work/$name.time" "$@" >"$work/$name.out"
  awk '{ printf "%.2f %d\n", $1 + $2, $3 }' "$work/$name.time"
}
ratio() {  # a b [digits] -> a / b, or - when b is 0
  awk -v a="$1" -v b="$2" -v d="${3:-1}" 'BEGIN { if (b > 0) printf "%.*f", d, a / b; else print "-" }'
}

printf '%6s %10s | %9s %9s %7s %7s | %9s %9s %7s %7s\n' MB "source B" \
  "compile s" "peak MB" "x src" "x prev" "load s" "peak MB" "x src" "x prev"
previous_compile= previous_load=
for mb in "${sizes[@]}"; do
  page=$work/page$mb.vyh
  python3 scripts/large-page.py "$mb" >"$page"
  bytes=$(stat -c %s "$page")
  read -r compile_s compile_kb < <(measure "compile$mb" "$vyrun" --save "$page")
  read -r load_s load_kb < <(measure "load$mb" "$vyrun" "${page}c")
  if ! cmp -s "$work/compile$mb.out" "$work/load$mb.out"; then
    echo "bench-large-pages.sh: the $mb MB page printed differently once loaded" >&2
    exit 1
  fi
  printf '%6s %10s | %9s %9s %7s %7s | %9s %9s %7s %7s\n' "$mb" "$bytes" \
    "$compile_s" "$((compile_kb / 1024))" "$(ratio $((compile_kb * 1024)) "$bytes")" \
    "$(ratio "$compile_s" "${previous_compile:-0}")" \
    "$load_s" "$((load_kb / 1024))" "$(ratio $((load_kb * 1024)) "$bytes")" \
    "$(ratio "$load_s" "${previous_load:-0}")"
  previous_compile=$compile_s previous_load=$load_s
  rm -f "$page" "${page}c"
done

[ "${CHAINS:-1}" != 0 ] || exit 0
echo
printf '%6s %6s | %9s %9s %7s | %9s %9s %7s\n' chain terms "compile s" "peak MB" "x short" "load s" "peak MB" "x short"
for operator in or and text int; do
  short_compile= short_load=
  for terms in 10 1900; do
    name=$operator$terms
    page=$work/$name.vyh
    python3 scripts/large-page.py 1 --chain "$operator" "$terms" >"$page"
    read -r compile_s compile_kb < <(measure "compile$name" "$vyrun" --save "$page")
    read -r load_s load_kb < <(measure "load$name" "$vyrun" "${page}c")
    if ! cmp -s "$work/compile$name.out" "$work/load$name.out"; then
      echo "bench-large-pages.sh: the $operator chain page of $terms terms printed differently once loaded" >&2
      exit 1
    fi
    : "${short_compile:=$compile_kb}" "${short_load:=$load_kb}"
    printf '%6s %6s | %9s %9s %7s | %9s %9s %7s\n' "$operator" "$terms" \
      "$compile_s" "$((compile_kb / 1024))" "$(ratio "$compile_kb" "$short_compile" 2)" \
      "$load_s" "$((load_kb / 1024))" "$(ratio "$load_kb" "$short_load" 2)"
    rm -f "$page" "${page}c"
  done
done
