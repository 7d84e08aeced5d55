#!/usr/bin/env bash
# Times the engine's benchmark programs against the same programs in PHP 8 and Lua 5.4,
# each run as a whole process, and prints the median times with the ratio to PHP.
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
