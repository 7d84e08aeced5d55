#!/usr/bin/env bash
# Times 10,000 bound inserts and a select of them through vyrun against the same work in
# PHP's mysqli, both on a private MariaDB server started here and stopped at the end.
#   scripts/bench-db.sh [runs]     (default 5 runs of each)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}

missing=()
command -v php >/dev/null 2>&1 || missing+=(php-cli)
php -m 2>/dev/null | grep -qx mysqli || missing+=(php-mysql)
[ ${#missing[@]} -gt 0 ] && scripts/install-deps.sh "${missing[@]}" >/dev/null
scripts/install-deps.sh >/dev/null

scripts/build.sh build-release -DCMAKE_BUILD_TYPE=Release -DVY_BUILD_TESTS=OFF >/dev/null
source scripts/db-server.sh
db_server_start build-release/db-server >/dev/null
source scripts/bench-timing.sh

# The page with the server's settings in place of its marks.
page=build-release/db-server/db_insert.vyh
sed -e "s/{{HOST}}/$VYDB_TEST_HOST/" -e "s/{{PORT}}/$VYDB_TEST_PORT/" -e "s/{{USER}}/$VYDB_TEST_USER/" \
  -e "s/{{PASSWORD}}/$VYDB_TEST_PASSWORD/" -e "s/{{DATABASE}}/$VYDB_TEST_DATABASE/" bench/db_insert.vyh >"$page"
vyrkel="build-release/bin/vyrun $page"
php="php bench/peers/db_insert.php"
for command in "$vyrkel" "$php"; do
  output=$($command)
  if [ "$output" != 10000 ]; then
    echo "$command printed '$output', expected 10000" >&2
    exit 1
  fi
done

vy=$(median_ms "$vyrkel")
ph=$(median_ms "$php")
printf '%-10s %12s %12s %14s\n' program "Vyrkel ms" "PHP ms" "Vyrkel/PHP"
printf '%-10s %12s %12s %14s\n' db_insert "$vy" "$ph" "$(awk -v a="$vy" -v b="$ph" 'BEGIN { printf "%.2f", a / b }')"
