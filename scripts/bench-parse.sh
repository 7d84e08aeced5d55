#!/usr/bin/env bash
# Work on outside input: the CPU time the request parser takes over a 16 MiB form body of bare
# "&", 16 MiB of "k=v" pairs with keys in ascending and in descending order, and 64 KiB of
# cookie pairs (each should be well under a second); then string.Split of 100,000 pieces in a
# page run by vyrun against PHP's explode (whole processes, median wall time).
#   scripts/bench-parse.sh [runs] [form-bytes] [cookie-bytes]   (default 5 runs, 16 MiB, 64 KiB)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
form_bytes=${2:-16777216}
cookie_bytes=${3:-65536}

command -v php >/dev/null 2>&1 || scripts/install-deps.sh php-cli >/dev/null
scripts/build.sh build-release -DCMAKE_BUILD_TYPE=Release -DVY_BUILD_TESTS=OFF >/dev/null

build-release/bin/vy_bench_parse "$form_bytes" "$cookie_bytes"
echo

source scripts/bench-timing.sh
vyrkel="build-release/bin/vyrun bench/split.vyh"
php="php bench/peers/split.php"
for command in "$vyrkel" "$php"; do
  output=$($command)
  if [ "$output" != 100001 ]; then
    echo "$command printed '$output', expected 100001" >&2
    exit 1
  fi
done
vy=$(median_ms "$vyrkel")
peer=$(median_ms "$php")
printf '%-30s %10s %10s\n' "page" "Vyrkel ms" "PHP ms"
printf '%-30s %10s %10s\n' "split of 100,000 pieces" "$vy" "$peer"
