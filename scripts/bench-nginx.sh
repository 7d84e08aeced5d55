#!/usr/bin/env bash
# vyas beside nginx on loopback: static files of 13 B, 4 KiB and 1 MiB on 1 and 4 cores with
# 64 and 1000 connections, then the script page beside the same page in PHP from PHP-FPM
# behind nginx. Both sides run pinned with taskset to the same cores and wrk to the cores
# from 4 up; each row alternates the two servers for a number of rounds and prints the
# medians (requests per second, p50 and p99 latency in ms) and the medians of the per-round
# ratios of rates and of p99 latencies (vyas / other), which is what matters on a shared
# machine: a p99 ratio at or below 1 is the goal.
#   scripts/bench-nginx.sh [seconds per run] [rounds]      (default 5 s, 3 rounds)
#   CORES="1 4" SIZES="13 4096 1048576" CONNECTIONS="64 1000" PAGES=1 select the rows.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-5}
rounds=${2:-3}
core_counts=${CORES:-1 4}
sizes=${SIZES:-13 4096 1048576}
connection_counts=${CONNECTIONS:-64 1000}
pages=${PAGES:-1}

source scripts/bench-loopback.sh
install_servers "/usr/sbin/php-fpm*" php-fpm
fpm_bin=$(compgen -G "/usr/sbin/php-fpm*" | head -n1)
scripts/build.sh build-release -DCMAKE_BUILD_TYPE=Release -DVY_BUILD_TESTS=OFF >/dev/null
ulimit -n "$(ulimit -Hn)" 2>/dev/null || true
last_core=$(($(nproc) - 1))
client_cores="$((last_core < 4 ? 0 : 4))-$last_core"

mkdir -p "$work/site"
printf 'Hello, world!' > "$work/site/f13.html"
for size in $sizes; do
  [ "$size" = 13 ] || head -c "$size" /dev/urandom > "$work/site/f$size.html"
done
cp bench/pages/table.vyh bench/pages/table.php "$work/site/"
printf 'html\ttext/html\n' > "$work/mime_types.txt"
vyas_port=$(free_port)
nginx_port=$(free_port)
cat > "$work/VYAS.cfg" <<CFG
config {
  server { port:$vyas_port enablelog:0 }
  vd { path:$work/site files { 1:html 2:vyh } }
}
CFG

start_servers() {  # cores
  local cores="0-$(($1 - 1))"
  write_php_site "$nginx_port" $((2 * $1 + 2))
  sed -i "s/^worker_processes .*/worker_processes $1;/; s/worker_connections 1024/worker_connections 8192/" \
    "$work/nginx/nginx.conf"
  sed -i "s|^  access_log off;|  access_log off;\n  sendfile on;\n  keepalive_requests 100000000;|" \
    "$work/nginx/nginx.conf"
  taskset -c "$cores" build-release/bin/vyas "$work" > "$work/vyas.out" 2>&1 &
  pids=($!)
  taskset -c "$cores" "$fpm_bin" -R -F -y "$work/php/fpm.conf" 2>"$work/php/stderr" &
  pids+=($!)
  taskset -c "$cores" "$nginx_bin" -c "$work/nginx/nginx.conf" -g 'daemon off;' 2>"$work/nginx/stderr" &
  pids+=($!)
  wait_for "http://127.0.0.1:$vyas_port/f13.html"
  wait_for "http://127.0.0.1:$nginx_port/f13.html"
}

stop_servers() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  pids=()
}

# "rps p50 p99 errors" from one wrk run, latencies in ms.
measure() {  # url connections
  taskset -c "$client_cores" wrk -t4 -c"$2" -d"${seconds}s" --latency "$1" | awk '
    function ms(t) {
      if (t ~ /us$/) return t / 1000; if (t ~ /ms$/) return t + 0; if (t ~ /s$/) return t * 1000; return t
    }
    /^ +50%/ { p50 = ms($2) } /^ +99%/ { p99 = ms($2) } /Requests\/sec/ { rps = $2 }
    /Socket errors/ { gsub(",", ""); errors += $4 + $6 + $8 + $10 } /Non-2xx/ { errors += $NF }
    END { printf "%d %.2f %.2f %d\n", rps, p50, p99, errors }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

# Alternates the two URLs for the rounds and prints one row of medians.
row() {  # name vyas-url other-url connections
  local a=() b=() ratios=() tails=() errors=0
  for _ in $(seq "$rounds"); do
    read -r rps p50 p99 err < <(measure "$2" "$4")
    a+=("$rps $p50 $p99"); errors=$((errors + err))
    read -r rps2 q50 q99 err < <(measure "$3" "$4")
    b+=("$rps2 $q50 $q99"); errors=$((errors + err))
    ratios+=("$(awk -v x="$rps" -v y="$rps2" 'BEGIN { printf "%.3f", (y > 0 ? x / y : 0) }')")
    tails+=("$(awk -v x="$p99" -v y="$q99" 'BEGIN { printf "%.3f", (y > 0 ? x / y : 0) }')")
  done
  col() { printf '%s\n' "${@:2}" | awk -v c="$1" '{ print $c }' | median; }
  printf '%-34s %9.0f %8.2f %8.2f %9.0f %8.2f %8.2f %6.2f %6.2f %s\n' "$1" \
    "$(col 1 "${a[@]}")" "$(col 2 "${a[@]}")" "$(col 3 "${a[@]}")" \
    "$(col 1 "${b[@]}")" "$(col 2 "${b[@]}")" "$(col 3 "${b[@]}")" \
    "$(printf '%s\n' "${ratios[@]}" | median)" "$(printf '%s\n' "${tails[@]}" | median)" "$([ "$errors" -gt 0 ] && echo "errors:$errors")"
}

echo "wrk -t4 on cores $client_cores, ${seconds}s x $rounds alternating rounds; medians; latency in ms"
printf '%-34s %9s %8s %8s %9s %8s %8s %6s %6s\n' case vyas_rps p50 p99 other_rps p50 p99 ratio p99/p99
for cores in $core_counts; do
  start_servers "$cores"
  for size in $sizes; do
    for connections in $connection_counts; do
      row "$size B, $cores core(s), $connections conn" "http://127.0.0.1:$vyas_port/f$size.html" \
        "http://127.0.0.1:$nginx_port/f$size.html" "$connections"
    done
  done
  if [ "$pages" = 1 ]; then
    if [ "$(curl -s "http://127.0.0.1:$vyas_port/table.vyh" | tail -c +4)" != \
         "$(curl -s "http://127.0.0.1:$nginx_port/table.php")" ]; then
      echo "the two script pages differ" >&2
      exit 1
    fi
    row "script page vs PHP-FPM, $cores core(s), 64" "http://127.0.0.1:$vyas_port/table.vyh" \
      "http://127.0.0.1:$nginx_port/table.php" 64
  fi
  stop_servers
done
