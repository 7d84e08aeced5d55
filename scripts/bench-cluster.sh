#!/usr/bin/env bash
# Requests per second for two pages of the sample site from one vyas node asked directly, and
# through nginx with one node and with two nodes behind it: the list page (20 rows read from
# MariaDB on a new connection per request) and table.vyh (100 rows computed, no database). Set up
# as samples/cluster/ shows: each node with its own root and copy of the site, one session
# folder and one private MariaDB server for both. Measured by wrk on loopback; prints the
# load average before and after, since the machine may be shared.
# With 8 cores or more, node 1 runs on cores 0-1, node 2 on 2-3, nginx on 4-5 and wrk on
# 6-7, so the second node brings cores of its own as a second machine would.
#   scripts/bench-cluster.sh [seconds] [connections] [rounds]   (default 10 s, 64 connections, 3 rounds)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
connections=${2:-64}
rounds=${3:-3}

source scripts/bench-loopback.sh
install_servers
scripts/install-deps.sh mariadb-server mariadb-client >/dev/null
declare -A cores=([1]=0-1 [2]=2-3 [nginx]=4-5)
client_cores=6-7
if [ "$(nproc)" -lt 8 ]; then
  cores=([1]=0-$(($(nproc) - 1)) [2]=0-$(($(nproc) - 1)) [nginx]=0-$(($(nproc) - 1)))
  client_cores=0-$(($(nproc) - 1))
fi

scripts/build.sh build-release -DCMAKE_BUILD_TYPE=Release -DVY_BUILD_TESTS=OFF >/dev/null
source scripts/db-server.sh
source scripts/site-db.sh
db_server_start "$work/db" >/dev/null
trap 'db_server_stop; cleanup' EXIT
site_db_load vyas_bench
site_db_user vyas_bench vyas_bench

declare -A port=()
mkdir -p "$work/sessions"
for node in 1 2; do
  port[$node]=$(free_port)
  root=$work/node$node
  mkdir -p "$root/site"
  cp samples/vyas/site/* "$root/site/"
  rm -f "$root/site/"*.vyhc
  site_root_write "$root" "${port[$node]}" vyas_bench vyas_bench "$site_db_password" "$root/site"
  # No daily log, as nginx writes no access log; one shared session folder.
  sed -i "s|enablelog:1|enablelog:0 sessionpath:\"$work/sessions\"|" "$root/VYAS.cfg"
  taskset -c "${cores[$node]}" build-release/bin/vyas "$root" > "$root/vyas.out" 2>&1 &
  pids+=($!)
done

# One nginx, two front ports: one with node 1 alone behind it, one with both nodes.
one_port=$(free_port)
two_port=$(free_port)
mkdir -p "$work/nginx"
proxy='proxy_http_version 1.1; proxy_set_header Connection ""; proxy_set_header Host $host;'
{ nginx_config_head "$work/nginx"; cat <<CFG; } > "$work/nginx/nginx.conf"
  upstream one_node { server 127.0.0.1:${port[1]}; keepalive 32; }
  upstream two_nodes { server 127.0.0.1:${port[1]}; server 127.0.0.1:${port[2]}; keepalive 32; }
  server { listen 127.0.0.1:$one_port; location / { proxy_pass http://one_node; $proxy } }
  server { listen 127.0.0.1:$two_port; location / { proxy_pass http://two_nodes; $proxy } }
}
CFG
chmod a+rx "$work" "$work/nginx"
taskset -c "${cores[nginx]}" "$nginx_bin" -p "$work/nginx" -c "$work/nginx/nginx.conf" -e "$work/nginx/error.log" \
  -g 'daemon off;' 2>"$work/nginx/stderr" &
pids+=($!)

for node in 1 2; do wait_for "http://127.0.0.1:${port[$node]}/table.vyh"; done
for front in "$one_port" "$two_port"; do wait_for "http://127.0.0.1:$front/table.vyh"; done
# Every way in must send the same page.
page=$(curl -s "http://127.0.0.1:${port[1]}/notes.vyh")
[ "$(grep -c '^<tr><td>' <<<"$page")" -eq 20 ] || { echo "the list page does not list 20 rows" >&2; exit 1; }
for front in "$one_port" "$two_port" "$two_port"; do
  [ "$(curl -s "http://127.0.0.1:$front/notes.vyh")" = "$page" ] || { echo "port $front sends another page" >&2; exit 1; }
done

# The three set-ups take turns, round after round, so that a change in the machine's load
# falls on all of them; each figure is the median of the rounds, with the lowest and highest.
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
declare -A rps=()
for ((round = 1; round <= rounds; round++)); do
  for name in notes table; do
    rps[$name,direct]+=" $(requests_per_second "http://127.0.0.1:${port[1]}/$name.vyh" "$connections" "$seconds")"
    rps[$name,one]+=" $(requests_per_second "http://127.0.0.1:$one_port/$name.vyh" "$connections" "$seconds")"
    rps[$name,two]+=" $(requests_per_second "http://127.0.0.1:$two_port/$name.vyh" "$connections" "$seconds")"
  done
done
echo "load average after:  $(cut -d' ' -f1-3 /proc/loadavg)"
summary() {  # figures... -> "median (lowest-highest)"
  printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END {
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.0f (%.0f-%.0f)", m, v[1], v[NR] }'
}
echo "wrk -t2 -c$connections -d${seconds}s, requests/s: median of $rounds rounds (lowest-highest)"
printf '%-12s %22s %22s %22s\n' page "node 1 direct" "nginx + 1 node" "nginx + 2 nodes"
for name in notes table; do
  # shellcheck disable=SC2086
  printf '%-12s %22s %22s %22s\n' "$name.vyh" "$(summary ${rps[$name,direct]})" "$(summary ${rps[$name,one]})" \
    "$(summary ${rps[$name,two]})"
done
