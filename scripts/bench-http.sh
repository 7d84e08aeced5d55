#!/usr/bin/env bash
# Loopback benchmark of VyHttp against nginx: wrk against the test host's 13-byte "*" handler
# and against nginx serving a 13-byte file, both servers pinned with taskset to the same N
# cores (nginx with worker_processes N), for N = 1 and N = all cores, with 64 and 1000
# connections, on a free loopback port that each server is checked to hold alone. Prints
# requests per second side by side and the errors wrk saw.
#   scripts/bench-http.sh [seconds per run]      (default 10)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
all=$(nproc)

missing=()
command -v wrk >/dev/null 2>&1 || missing+=(wrk)
command -v nginx >/dev/null 2>&1 || [ -x /usr/sbin/nginx ] || missing+=(nginx)
command -v ss >/dev/null 2>&1 || missing+=(iproute2)
[ ${#missing[@]} -gt 0 ] && scripts/install-deps.sh "${missing[@]}" >/dev/null
nginx=$(command -v nginx || echo /usr/sbin/nginx)

scripts/build.sh build-release -DCMAKE_BUILD_TYPE=Release -DVY_BUILD_TESTS=OFF >/dev/null
host=build-release/bin/vyhttp_test_host

ulimit -n 65536 2>/dev/null || true
work=$(mktemp -d)
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/www"
printf 'Hello, world!' >"$work/www/index.html"
# nginx's workers drop to an unprivileged user, who must be able to read the file.
chmod 755 "$work" "$work/www"
chmod 644 "$work/www/index.html"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')

# The cores the servers run on, and the ones left to wrk (all of them when none are left).
cores() { echo "0-$(($1 - 1))"; }
client_cores() { [ "$1" -lt "$all" ] && echo "$1-$((all - 1))" || echo "0-$((all - 1))"; }

start_vyhttp() {  # cores
  taskset -c "$(cores "$1")" "$host" --port "$port" --workers $((2 * $1 + 2)) >"$work/host.out" &
  server_pid=$!
}

start_nginx() {  # cores
  cat >"$work/nginx.conf" <<CONF
worker_processes $1;
daemon off;
pid $work/nginx.pid;
error_log $work/error.log;
events { worker_connections 4096; }
http {
  access_log off;
  keepalive_requests 1000000;
  server {
    listen 127.0.0.1:$port;
    root $work/www;
    location / { try_files /index.html =404; }
  }
}
CONF
  taskset -c "$(cores "$1")" "$nginx" -c "$work/nginx.conf" -p "$work" 2>/dev/null &
  server_pid=$!
}

stop_server() {
  kill "$server_pid" 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
  server_pid=""
}

# Waits until the server just started listens on the port, and it alone: wrk must measure
# no other program that took the port meanwhile.
wait_ready() {
  local listeners
  for _ in $(seq 300); do
    listeners=$(ss -Hltnp "sport = :$port")
    if [ -n "$listeners" ] && ! grep -qv "pid=$server_pid," <<<"$listeners"; then return 0; fi
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "the server did not listen on port $port${listeners:+; listening there: $listeners}" >&2
  exit 1
}

run_wrk() {  # cores connections -> "rps errors"
  local threads=$(( $2 < 4 ? $2 : 4 ))
  local out
  out=$(taskset -c "$(client_cores "$1")" wrk -t"$threads" -c"$2" -d"${seconds}s" "http://127.0.0.1:$port/index.html")
  local rps errors
  rps=$(awk '/Requests\/sec/ {printf "%d", $2}' <<<"$out")
  errors=$(awk '/Socket errors/ {gsub(",", ""); s=$4+$6+$8+$10} /Non-2xx/ {s+=$NF} END {print s+0}' <<<"$out")
  echo "$rps $errors"
}

printf '%-6s %-12s %14s %8s %14s %8s %8s\n' cores connections vyhttp_rps errors nginx_rps errors ratio
for n in 1 "$all"; do
  for connections in 64 1000; do
    start_vyhttp "$n"; wait_ready
    read -r vy_rps vy_err < <(run_wrk "$n" "$connections")
    stop_server
    start_nginx "$n"; wait_ready
    read -r ng_rps ng_err < <(run_wrk "$n" "$connections")
    stop_server
    ratio=$(awk -v a="$vy_rps" -v b="$ng_rps" 'BEGIN {printf "%.2f", (b > 0 ? a / b : 0)}')
    printf '%-6s %-12s %14s %8s %14s %8s %8s\n' "$n" "$connections" "$vy_rps" "$vy_err" "$ng_rps" "$ng_err" "$ratio"
  done
  if [ "$all" -eq 1 ]; then break; fi
done
