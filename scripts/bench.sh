#!/usr/bin/env bash
# Times the engine's benchmark programs against the same programs in PHP 8 and Lua 5.4,
# each run as a whole process, and prints the median times with the ratio to PHP. Then
# counts instructions per unit of work with callgrind (each program at two sizes, so
# start-up cancels out; stable on a loaded machine) for Vyrkel on its linked form, on the
# plain tree, and for PHP; and times compiling a large page against loading it compiled.
#   scripts/bench.sh [runs]        (default 5 runs of each program)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
programs=(fib loop concat method)
declare -A expected=([fib]=832040 [loop]=29999994 [concat]=2888890 [method]=1000000)

# The peers' interpreters come from Debian; the tests do not need them.
missing=()
command -v php >/dev/null 2>&1 || missing+=(php-cli)
command -v lua5.4 >/dev/null 2>&1 || missing+=(lua5.4)
command -v valgrind >/dev/null 2>&1 || missing+=(valgrind)
[ ${#missing[@]} -gt 0 ] && scripts/install-deps.sh "${missing[@]}" >/dev/null

scripts/build.sh build-release -DCMAKE_BUILD_TYPE=Release -DVY_BUILD_TESTS=OFF >/dev/null
vyrun=build-release/bin/vyrun

command_for() {  # language program
  case $1 in
    vyrkel) echo "$vyrun bench/$2.vyh" ;;
    php) echo "php bench/peers/$2.php" ;;
    lua) echo "lua5.4 bench/peers/$2.lua" ;;
  esac
}

source scripts/bench-timing.sh

for program in "${programs[@]}"; do
  for language in vyrkel php lua; do
    output=$($(command_for $language "$program"))
    if [ "$output" != "${expected[$program]}" ]; then
      echo "$language $program printed '$output', expected ${expected[$program]}" >&2
      exit 1
    fi
  done
done

printf '%-8s %12s %12s %12s %14s\n' program "Vyrkel ms" "PHP ms" "Lua ms" "Vyrkel/PHP"
for program in "${programs[@]}"; do
  vy=$(median_ms "$(command_for vyrkel "$program")")
  php=$(median_ms "$(command_for php "$program")")
  lua=$(median_ms "$(command_for lua "$program")")
  ratio=$(awk -v a="$vy" -v b="$php" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }')
  printf '%-8s %12s %12s %12s %14s\n' "$program" "$vy" "$php" "$lua" "$ratio"
done

# Instructions per unit: the difference between the full size and a tenth (fib: 30 and 20)
# over the difference in units of work.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
shrink() {  # program file -> the same program at its smaller size
  sed -e 's/fib(30)/fib(20)/; s/\b1000000\b/100000/; s/\b10000000\b/1000000/; s/\b200000\b/20000/' "$1"
}
declare -A units=([fib]=$((2692537 - 21891)) [loop]=9000000 [method]=900000 [concat]=180000)
instructions() {  # command... -> instructions of the whole process
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    sed -n 's/.*refs: *\([0-9,]*\).*/\1/p' | tr -d ,
}
per_unit() {  # program full-file small-file runner...
  local program=$1 full=$2 small=$3
  shift 3
  local a b
  a=$(instructions "$@" "$full")
  b=$(instructions "$@" "$small")
  echo $(((a - b) / ${units[$program]}))
}
echo
printf '%-8s %16s %16s %12s\n' program "Vyrkel instr" "plain tree" "PHP instr"
for program in "${programs[@]}"; do
  shrink "bench/$program.vyh" >"$work/$program.vyh"
  shrink "bench/peers/$program.php" >"$work/$program.php"
  linked=$(per_unit "$program" "bench/$program.vyh" "$work/$program.vyh" "$vyrun")
  plain=$(per_unit "$program" "bench/$program.vyh" "$work/$program.vyh" "$vyrun" --plain-tree)
  php=$(per_unit "$program" "bench/peers/$program.php" "$work/$program.php" php)
  printf '%-8s %16s %16s %12s\n' "$program" "$linked" "$plain" "$php"
done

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
