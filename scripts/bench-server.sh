#!/usr/bin/env bash
# Requests per second for one static file, from vyas and from nginx, measured by wrk on
# loopback. Both servers run pinned to the same cores, wrk to others.
#   scripts/bench-server.sh [seconds] [connections]     (default 10 s, 64 connections)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
connections=${2:-64}

source scripts/bench-loopback.sh
install_servers

scripts/build.sh build-release -DCMAKE_BUILD_TYPE=Release -DVY_BUILD_TESTS=OFF >/dev/null
vyas_port=$(free_port)
nginx_port=$(free_port)

# The same 4 KiB page for both servers.
mkdir -p "$work/site" "$work/nginx"
head -c 4096 /dev/urandom | base64 -w 76 | head -c 4096 > "$work/site/page.html"
write_vyas_root "$vyas_port" html
{ nginx_config_head "$work/nginx"; cat <<CFG; } > "$work/nginx/nginx.conf"
  types { text/html html; }
  server {
    listen 127.0.0.1:$nginx_port;
    root $work/site;
  }
}
CFG
# nginx's workers may run as another user.
chmod -R a+rX "$work"

taskset -c "$server_cores" build-release/bin/vyas "$work" > "$work/vyas.out" 2>&1 &
pids+=($!)
taskset -c "$server_cores" "$nginx_bin" -c "$work/nginx/nginx.conf" -g 'daemon off;' 2>"$work/nginx/stderr" &
pids+=($!)

wait_for "http://127.0.0.1:$vyas_port/page.html"
wait_for "http://127.0.0.1:$nginx_port/page.html"

vyas_rps=$(requests_per_second "http://127.0.0.1:$vyas_port/page.html" "$connections" "$seconds")
nginx_rps=$(requests_per_second "http://127.0.0.1:$nginx_port/page.html" "$connections" "$seconds")
printf '%-8s %14s\n' server "requests/s"
printf '%-8s %14s\n' vyas "$vyas_rps" nginx "$nginx_rps"
