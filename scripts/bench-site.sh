#!/usr/bin/env bash
# Requests per second for the sample site's list page (20 rows from MariaDB) from vyas and
# for the same page in PHP (bench/site/notes.php, mysqli) from PHP-FPM behind nginx, both on
# one private MariaDB server, measured by wrk on loopback. The web servers run pinned to the
# same cores, wrk to others, MariaDB to the rest when the machine has them.
#   scripts/bench-site.sh [seconds] [connections]     (default 10 s, 64 connections)
# PHP-FPM runs a fixed pool of 8 workers, as scripts/bench-pages.sh does; PHP_WORKERS=n sets
# another number (as many as VyHttp's 2 x processors + 2 were slower on two cores).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
connections=${2:-64}
php_workers=${PHP_WORKERS:-8}

source scripts/bench-loopback.sh
install_servers "/usr/sbin/php-fpm*" php-fpm "/etc/php/*/mods-available/mysqli.ini" php-mysql
fpm_bin=$(compgen -G "/usr/sbin/php-fpm*" | head -n1)
scripts/install-deps.sh mariadb-server mariadb-client >/dev/null

scripts/build.sh build-release -DCMAKE_BUILD_TYPE=Release -DVY_BUILD_TESTS=OFF >/dev/null
source scripts/db-server.sh
source scripts/site-db.sh
db_server_start "$work/db" >/dev/null
trap 'db_server_stop; cleanup' EXIT
[ "$(nproc)" -ge 6 ] && taskset -apc 4-$(($(nproc) - 1)) "$db_server_pid" >/dev/null
site_db_load vyas_bench
site_db_user vyas_bench vyas_bench

vyas_port=$(free_port)
nginx_port=$(free_port)
mkdir -p "$work/site"
cp samples/vyas/site/*.vyh samples/vyas/site/*.inc samples/vyas/site/style.css bench/site/notes.php "$work/site/"
site_root_write "$work" "$vyas_port" vyas_bench vyas_bench "$site_db_password" "$work/site"
# nginx writes no access log either.
sed -i 's/enablelog:1/enablelog:0/' "$work/VYAS.cfg"
write_php_site "$nginx_port" "$php_workers" "env[SITE_DB_HOST] = 127.0.0.1" \
  "env[SITE_DB_PORT] = $VYDB_TEST_PORT" "env[SITE_DB_NAME] = vyas_bench" "env[SITE_DB_USER] = vyas_bench" \
  "env[SITE_DB_PASSWORD] = $site_db_password"
start_vyas_and_php "$fpm_bin"

vyas_url="http://127.0.0.1:$vyas_port/notes.vyh"
php_url="http://127.0.0.1:$nginx_port/notes.php"
wait_for "$vyas_url"
wait_for "$php_url"

# Both pages must send the same 20 rows and markup (vyas adds a byte-order mark).
vyas_page=$(curl -s "$vyas_url" | tail -c +4)
php_page=$(curl -s "$php_url")
if [ "$vyas_page" != "$php_page" ]; then
  diff <(echo "$vyas_page") <(echo "$php_page") >&2 || true
  echo "the two pages differ" >&2
  exit 1
fi
[ "$(grep -c '^<tr><td>' <<<"$vyas_page")" -eq 20 ] || { echo "the page does not list 20 rows" >&2; exit 1; }

vyas_rps=$(requests_per_second "$vyas_url" "$connections" "$seconds")
php_rps=$(requests_per_second "$php_url" "$connections" "$seconds")
echo "wrk -t2 -c$connections -d${seconds}s, list page of 20 rows from MariaDB, $php_workers PHP-FPM workers"
printf '%-22s %14s\n' server "requests/s"
printf '%-22s %14s\n' "vyas (notes.vyh)" "$vyas_rps" "nginx+PHP-FPM (.php)" "$php_rps"
