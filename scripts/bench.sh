#!/usr/bin/env bash
# The engine's benchmark programs (bench/*.vyh) against the same programs in PHP 8 and Lua 5.4
# (bench/peers/). Times each program as a whole process and prints the medians with the ratio
# to PHP; then counts instructions per unit of work with callgrind, each program at two sizes
# so that start-up cancels out (stable on a loaded machine): Vyrkel on its executable form, on
# the plain tree, PHP and Lua; and times compiling a large page against loading it compiled.
#   scripts/bench.sh [--times | --instructions] [--runs N] [--dir FOLDER] [program...]
# --dir takes the programs of another folder laid out like bench/ (peers/ beside them), listed
# with their sizes in FOLDER/sizes, one "program written small large unit" a line.
# A bare number is taken as the runs (default 5). Every program's output must equal its peers'.
set -euo pipefail
cd "$(dirname "$0")/.."

# program: the size written in the program, the two sizes callgrind runs, the units of work
# per size step ("fib" counts the calls of fib(n)).
declare -A written small large unit
add() { written[$1]=$2 small[$1]=$3 large[$1]=$4 unit[$1]=$5; all+=("$1"); }
all=()
add fib 30 18 25 fib
add fib_one 30 18 25 fib
add locals 30 18 25 fib
add fib_local 30 18 25 fib
add fib_else 30 18 25 fib
add fib_assign 30 18 25 fib
add method 1000000 30000 300000 1
add method_local 1000000 30000 300000 1
add loop 10000000 100000 1000000 1
add loop_double 10000000 100000 1000000 1
add loop_if 10000000 100000 1000000 1
add concat 200000 20000 200000 1
add html_table 1000 1000 5000 1
add map 10000 2000 10000 1
add quicksort 10000 2000 10000 1
add split 100000 2000 20000 1
add json 100 10 50 1000

mode=all runs=5 programs=() dir=bench
while [ $# -gt 0 ]; do
  case $1 in
    --dir)
      dir=$2 all=()
      shift
      while read -r name rest; do
        [[ -z $name || $name == \#* ]] || add "$name" $rest
      done <"$dir/sizes" ;;
    --times) mode=times ;;
    --instructions) mode=instructions ;;
    --runs) runs=$2; shift ;;
    [0-9]*) runs=$1 ;;
    *)
      [ -n "${written[$1]:-}" ] || { echo "bench.sh: no program $1 (${all[*]})" >&2; exit 2; }
      programs+=("$1") ;;
  esac
  shift
done
[ ${#programs[@]} -gt 0 ] || programs=("${all[@]}")

# The peers' interpreters come from Debian; the tests do not need them.
missing=()
command -v php >/dev/null 2>&1 || missing+=(php-cli)
command -v lua5.4 >/dev/null 2>&1 || missing+=(lua5.4)
command -v valgrind >/dev/null 2>&1 || missing+=(valgrind)
[ ${#missing[@]} -gt 0 ] && scripts/install-deps.sh "${missing[@]}" >/dev/null

scripts/build.sh build-release -DCMAKE_BUILD_TYPE=Release -DVY_BUILD_TESTS=OFF >/dev/null
vyrun=build-release/bin/vyrun
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

source_of() {  # language program -> its file, empty when the program has no such peer
  local file
  case $1 in
    vyrkel | plain) file=$dir/$2.vyh ;;
    php) file=$dir/peers/$2.php ;;
    lua) file=$dir/peers/$2.lua ;;
  esac
  [ -f "$file" ] && echo "$file" || true
}
runner_of() {  # language -> the command that runs a file
  case $1 in
    vyrkel) echo "$vyrun" ;;
    plain) echo "$vyrun --plain-tree" ;;
    php) echo php ;;
    lua) echo lua5.4 ;;
  esac
}
sized() {  # program file size -> a copy of the file at that size
  local program=$1 file=$2 size=$3 copy
  local pattern="\\b${written[$program]}\\b"
  if [ "$(grep -oP "$pattern" "$file" | wc -l)" != 1 ]; then
    echo "bench.sh: $file must hold its size ${written[$program]} exactly once" >&2
    exit 1
  fi
  copy=$work/$size.$(basename "$file")
  sed -E "s/\\b${written[$program]}\\b/$size/" "$file" >"$copy"
  echo "$copy"
}
units() {  # program size -> units of work at that size
  if [ "${unit[$1]}" = fib ]; then
    # fib(n) makes 2 fib(n + 1) - 1 calls.
    awk -v n="$2" 'BEGIN { a = 0; b = 1; for (i = 0; i < n + 1; i++) { t = a + b; a = b; b = t } print 2 * a - 1 }'
  else
    echo $(($2 * ${unit[$1]}))
  fi
}
same_output() {  # program name-of-size files... -> fails when the outputs differ
  local program=$1 what=$2 first=$3
  shift 3
  [ -s "$first" ] || { echo "bench.sh: $program ($what) printed nothing" >&2; exit 1; }
  for other in "$@"; do
    if ! cmp -s "$first" "$other"; then
      echo "bench.sh: $program ($what): $(basename "$other") differs from $(basename "$first")" >&2
      diff "$first" "$other" | head -5 >&2
      exit 1
    fi
  done
}

source scripts/bench-timing.sh

if [ "$mode" != instructions ]; then
  printf '%-13s %10s %10s %10s %12s\n' program "Vyrkel ms" "PHP ms" "Lua ms" "Vyrkel/PHP"
  for program in "${programs[@]}"; do
    declare -A ms=()
    outputs=()
    for language in vyrkel php lua; do
      file=$(source_of $language "$program")
      ms[$language]=-
      [ -n "$file" ] || continue
      $(runner_of $language) "$file" >"$work/$program.$language.out"
      outputs+=("$work/$program.$language.out")
      ms[$language]=$(median_ms "$(runner_of $language) $file")
    done
    same_output "$program" "size ${written[$program]}" "${outputs[@]}"
    ratio=$(awk -v a="${ms[vyrkel]}" -v b="${ms[php]}" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }')
    printf '%-13s %10s %10s %10s %12s\n' "$program" "${ms[vyrkel]}" "${ms[php]}" "${ms[lua]}" "$ratio"
  done
  echo
fi

if [ "$mode" != times ]; then
  # Instructions of one whole process; its output is kept to compare with the peers'.
  count() {  # out-file command...
    local out=$1
    shift
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >"$out" |
      sed -n 's/.*refs: *\([0-9,]*\).*/\1/p' | tr -d , >"$out.count"
  }
  jobs_max=${BENCH_JOBS:-4}
  printf '%-13s %12s %12s %12s %12s %12s\n' program "Vyrkel instr" "plain tree" "PHP instr" "Lua instr" "Vyrkel/PHP"
  for program in "${programs[@]}"; do
    languages=()
    for language in vyrkel plain php lua; do
      file=$(source_of $language "$program")
      [ -n "$file" ] || continue
      languages+=("$language")
      for size in "${small[$program]}" "${large[$program]}"; do
        copy=$(sized "$program" "$file" "$size")
        while [ "$(jobs -rp | wc -l)" -ge "$jobs_max" ]; do wait -n; done
        count "$work/$program.$language.$size.out" $(runner_of $language) "$copy" &
      done
    done
    wait
    declare -A per=()
    steps=$(($(units "$program" "${large[$program]}") - $(units "$program" "${small[$program]}")))
    for size in "${small[$program]}" "${large[$program]}"; do
      outs=()
      for language in "${languages[@]}"; do outs+=("$work/$program.$language.$size.out"); done
      same_output "$program" "size $size" "${outs[@]}"
    done
    for language in vyrkel plain php lua; do
      per[$language]=-
      [ -f "$work/$program.$language.${large[$program]}.out.count" ] || continue
      a=$(cat "$work/$program.$language.${large[$program]}.out.count")
      b=$(cat "$work/$program.$language.${small[$program]}.out.count")
      per[$language]=$(((a - b) / steps))
    done
    ratio=$(awk -v a="${per[vyrkel]}" -v b="${per[php]}" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }')
    printf '%-13s %12s %12s %12s %12s %12s\n' "$program" "${per[vyrkel]}" "${per[plain]}" "${per[php]}" \
      "${per[lua]}" "$ratio"
  done
fi

[ "$mode" = all ] || exit 0
# A large page that does little when it runs: 2000 functions of a few statements each.
{
  echo '@{'
  for ((f = 0; f < 2000; f++)); do
    echo "function f$f(var a, var b = $f)"
    echo "  var t = a * b + $f;"
    echo "  if (t > 10) t = t - 1; else t = t + \"x$f\"; end"
    echo "  return t;"
    echo "end"
  done
  echo 'echo(f1999(2));'
  echo '}'
} >"$work/large.vyh"
$vyrun --save "$work/large.vyh" >/dev/null
echo
printf '%-28s %10s\n' "large page (2000 functions)" "ms"
printf '%-28s %10s\n' "compile and run" "$(median_ms "$vyrun $work/large.vyh")"
printf '%-28s %10s\n' "load compiled and run" "$(median_ms "$vyrun $work/large.vyhc")"
