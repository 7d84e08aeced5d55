#!/usr/bin/env bash
# Requests per second for one script page (a table of 100 rows built in a loop) from vyas and
# for the same page in PHP from PHP-FPM behind nginx, measured by wrk on loopback. Both sides
# run pinned to the same cores, wrk to others.
#   scripts/bench-pages.sh [seconds] [connections]     (default 10 s, 64 connections)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
connections=${2:-64}

source scripts/bench-loopback.sh
install_servers "/usr/sbin/php-fpm*" php-fpm
fpm_bin=$(compgen -G "/usr/sbin/php-fpm*" | head -n1)

scripts/build.sh build-release -DCMAKE_BUILD_TYPE=Release -DVY_BUILD_TESTS=OFF >/dev/null
vyas_port=$(free_port)
nginx_port=$(free_port)

mkdir -p "$work/site"
cp bench/pages/table.vyh bench/pages/table.php "$work/site/"
write_vyas_root "$vyas_port" vyh
# A fixed pool of PHP workers, as many as VyHttp's workers on two cores would be.
write_php_site "$nginx_port" 8
start_vyas_and_php "$fpm_bin"

vyas_url="http://127.0.0.1:$vyas_port/table.vyh"
php_url="http://127.0.0.1:$nginx_port/table.php"
wait_for "$vyas_url"
wait_for "$php_url"

# Both pages must send the same table (vyas adds a byte-order mark).
if [ "$(curl -s "$vyas_url" | tail -c +4)" != "$(curl -s "$php_url")" ]; then
  echo "the two pages differ" >&2
  exit 1
fi

vyas_rps=$(requests_per_second "$vyas_url" "$connections" "$seconds")
php_rps=$(requests_per_second "$php_url" "$connections" "$seconds")
printf '%-22s %14s\n' server "requests/s"
printf '%-22s %14s\n' "vyas (table.vyh)" "$vyas_rps" "nginx+PHP-FPM (.php)" "$php_rps"
