#!/usr/bin/env bash
# Requests per second for one static file, from vyas and from nginx, measured by wrk on
# loopback. Both servers run pinned to the same cores, wrk to others.
#   scripts/bench-server.sh [seconds] [connections]     (default 10 s, 64 connections)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
connections=${2:-64}
server_cores=0,1
client_cores=2,3

missing=()
command -v wrk >/dev/null 2>&1 || missing+=(wrk)
command -v nginx >/dev/null 2>&1 || [ -x /usr/sbin/nginx ] || missing+=(nginx)
[ ${#missing[@]} -gt 0 ] && scripts/install-deps.sh "${missing[@]}" >/dev/null
nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)

scripts/build.sh build-release -DCMAKE_BUILD_TYPE=Release -DVY_BUILD_TESTS=OFF >/dev/null

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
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
cat > "$work/nginx/nginx.conf" <<CFG
worker_processes 2;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  types { text/html html; }
  client_body_temp_path $work/nginx;
  proxy_temp_path $work/nginx;
  fastcgi_temp_path $work/nginx;
  uwsgi_temp_path $work/nginx;
  scgi_temp_path $work/nginx;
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

wait_for() {  # port
  for _ in $(seq 100); do
    curl -sf -o /dev/null "http://127.0.0.1:$1/page.html" && return 0
    sleep 0.1
  done
  echo "nothing answers on port $1" >&2
  exit 1
}
wait_for "$vyas_port"
wait_for "$nginx_port"

requests_per_second() {  # port
  taskset -c "$client_cores" wrk -t2 -c"$connections" -d"${seconds}s" "http://127.0.0.1:$1/page.html" |
    awk '/Requests\/sec/ { print $2 }'
}
vyas_rps=$(requests_per_second "$vyas_port")
nginx_rps=$(requests_per_second "$nginx_port")
printf '%-8s %14s\n' server "requests/s"
printf '%-8s %14s\n' vyas "$vyas_rps" nginx "$nginx_rps"
