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

mkdir -p "$work/site" "$work/nginx" "$work/php"
cp bench/pages/table.vyh bench/pages/table.php "$work/site/"
write_vyas_root "$vyas_port" vyh
# A fixed pool of PHP workers, as many as VyHttp's workers on two cores would be.
cat > "$work/php/fpm.conf" <<CFG
[global]
pid = $work/php/fpm.pid
error_log = $work/php/fpm.log
daemonize = no
[bench]
listen = $work/php/fpm.sock
listen.mode = 0666
pm = static
pm.max_children = 8
CFG
{ nginx_config_head "$work/nginx"; cat <<CFG; } > "$work/nginx/nginx.conf"
  server {
    listen 127.0.0.1:$nginx_port;
    root $work/site;
    location ~ \.php\$ {
      include /etc/nginx/fastcgi_params;
      fastcgi_param SCRIPT_FILENAME \$document_root\$fastcgi_script_name;
      fastcgi_pass unix:$work/php/fpm.sock;
    }
  }
}
CFG
# nginx's workers may run as another user.
chmod -R a+rX "$work"

taskset -c "$server_cores" build-release/bin/vyas "$work" > "$work/vyas.out" 2>&1 &
pids+=($!)
taskset -c "$server_cores" "$fpm_bin" -R -F -y "$work/php/fpm.conf" 2>"$work/php/stderr" &
pids+=($!)
taskset -c "$server_cores" "$nginx_bin" -c "$work/nginx/nginx.conf" -g 'daemon off;' 2>"$work/nginx/stderr" &
pids+=($!)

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
