#!/usr/bin/env bash
# Requests per second for one static file, from vyas and from nginx, measured by wrk on
# loopback. Both servers run pinned to the same cores, wrk to others.
#   scripts/bench-server.sh [seconds] [connections]     (default 10 s, 64 connections)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
connections=${2:-64}

missing=()
command -v wrk >/dev/null 2>&1 || missing+=(wrk)
command -v nginx >/dev/null 2>&1 || [ -x /usr/sbin/nginx ] || missing+=(nginx)
[ ${#missing[@]} -gt 0 ] && scripts/install-deps.sh "${missing[@]}" >/dev/null
nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)

scripts/build.sh build-release -DCMAKE_BUILD_TYPE=Release -DVY_BUILD_TESTS=OFF >/dev/null

source scripts/bench-loopback.sh
vyas_port=$(free_port)
nginx_port=$(free_port)

# The same 4 KiB page for both servers.
mkdir -p "$work/site" "$work/nginx"
head -c 4096 /dev/urandom | base64 -w 76 | head -c 4096 > "$work/site/page.html"
printf 'html\ttext/html\n' > "$work/mime_types.txt"
cat > "$work/VYAS.cfg" <<CFG
config {
  server { port:$vyas_port enablelog:0 }
  vd { path:$work/site files { 1:html } }
}
CFG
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
