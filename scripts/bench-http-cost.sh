#!/usr/bin/env bash
# The work each static request costs the server, in counts the machine's load does not
# change: vyas and nginx, each alone on core 0 with one worker, answer a fixed number of
# keep-alive requests from wrk (on the cores from 4 up) for files of 13 B, 4 KiB and 1 MiB,
# and each count is divided by the number of responses wrk received meanwhile.
# Printed per request: user-space instructions (callgrind, the server run under it),
# system calls (counted by the kernel, the server run natively) and the CPU time of the
# native run (user and system, in microseconds: the one figure the load still moves), with
# wrk's CPU time beside it: on loopback the sender's TCP settings decide which side's cores
# do the receiving side's work, so a server's figure alone can fall by moving work to wrk.
#   scripts/bench-http-cost.sh [seconds] [connections]    (default 5, 64)
#   SIZES="13 4096 1048576" SERVERS="vyas nginx" select the rows (the size "page" is vyas's
#   page of one echo, p.vyh, which nginx skips); SYSCALLS=1 also prints
#   the calls per request by name; TCP=1 the server's connections halfway through the run
#   (medians of ss: congestion window in segments, the client's window in KB, and the share
#   of the time the client's window held the sending back).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-5}
connections=${2:-64}
sizes=${SIZES:-13 4096 1048576}
servers=${SERVERS:-vyas nginx}
by_name=${SYSCALLS:-0}
tcp_state=${TCP:-0}

source scripts/bench-loopback.sh
install_servers
command -v valgrind >/dev/null 2>&1 || scripts/install-deps.sh valgrind >/dev/null
command -v perf >/dev/null 2>&1 || scripts/install-deps.sh linux-perf >/dev/null
scripts/build.sh build-release -DCMAKE_BUILD_TYPE=Release -DVY_BUILD_TESTS=OFF >/dev/null
ulimit -n "$(ulimit -Hn)" 2>/dev/null || true
last_core=$(($(nproc) - 1))
client_cores="$((last_core < 4 ? 0 : 4))-$last_core"
calls=(epoll_wait epoll_pwait epoll_ctl accept4 recvfrom read sendmsg sendto writev write sendfile64
       newfstatat statx openat close futex)

mkdir -p "$work/site" "$work/nginx"
for size in $sizes; do [ "$size" = page ] || head -c "$size" /dev/urandom > "$work/site/f$size.html"; done
echo '@{ echo("hello"); }' > "$work/site/p.vyh"
# The URL path of a row.
target() { if [ "$1" = page ]; then echo /p.vyh; else echo "/f$1.html"; fi; }
chmod -R a+rX "$work"
vyas_port=$(free_port)
nginx_port=$(free_port)
write_vyas_root "$vyas_port" "html 2:vyh"
{ nginx_config_head "$work/nginx"; cat <<CFG; } > "$work/nginx/nginx.conf"
  sendfile on;
  keepalive_requests 100000000;
  server {
    listen 127.0.0.1:$nginx_port;
    root $work/site;
  }
}
CFG
sed -i "s/^worker_processes .*/worker_processes 1;/; s/worker_connections 1024/worker_connections 8192/" \
  "$work/nginx/nginx.conf"

# Starts the server on core 0, optionally under a wrapper; sets server_pid and port.
start_server() {  # name wrapper...
  local name=$1
  shift
  if [ "$name" = vyas ]; then
    port=$vyas_port
    taskset -c 0 "$@" build-release/bin/vyas "$work" > "$work/server.out" 2>&1 &
  else
    port=$nginx_port
    # One process that is its own worker, so that one pid holds all the work.
    taskset -c 0 "$@" "$nginx_bin" -c "$work/nginx/nginx.conf" -g 'daemon off; master_process off;' \
      > "$work/server.out" 2>&1 &
  fi
  server_pid=$!
  pids=("$server_pid")
  for _ in $(seq 600); do
    curl -sf -o /dev/null "http://127.0.0.1:$port$(target "${rows[0]}")" && return 0
    sleep 0.1
  done
  echo "$name does not answer" >&2
  cat "$work/server.out" >&2
  exit 1
}

stop_server() {
  kill -INT "$server_pid" 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
  pids=()
}

# The count of responses wrk received; wrk's CPU time goes to the file when one is named.
send() {  # size seconds [file]
  local threads=4 measure=()
  [ "$connections" -lt 4 ] && threads=$connections
  [ -n "${3:-}" ] && measure=(perf stat -x, -e task-clock -o "$3")
  "${measure[@]}" taskset -c "$client_cores" wrk -t"$threads" -c"$connections" -d"$2s" "http://127.0.0.1:$port$(target "$1")" |
    awk '/requests in/ { print $1 }'
}

cpu_ticks() { awk '{ print $14, $15 }' "/proc/$server_pid/stat"; }

# " cwnd=.. snd_wnd_kb=.. rwnd_limited=..%", medians over the server's connections in ss's file.
tcp_medians() {  # file
  awk '
    function median(a, n,   i, j, t) {
      for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
      return n == 0 ? 0 : (n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2)
    }
    match($0, /cwnd:[0-9]+/) { w[++nw] = substr($0, RSTART + 5, RLENGTH - 5) }
    match($0, /snd_wnd:[0-9]+/) { s[++ns] = substr($0, RSTART + 8, RLENGTH - 8) / 1024 }
    /cwnd:/ { r[++nr] = match($0, /rwnd_limited:[^(]*\([0-9.]+%/) ? substr($0, RSTART, RLENGTH) : "(0%"; sub(/.*\(/, "", r[nr]); r[nr] += 0 }
    END { printf " cwnd=%d snd_wnd_kb=%d rwnd_limited=%.0f%%", median(w, nw), median(s, ns), median(r, nr) }
  ' "$1"
}

# "calls user_us system_us client_us [name=calls...]" per request, the server run natively.
native_row() {  # size
  send "$1" 1 > /dev/null
  local events
  events=$(printf 'syscalls:sys_enter_%s,' "${calls[@]}")
  perf stat -x, -e "raw_syscalls:sys_enter,${events%,}" -p "$server_pid" -o "$work/perf.txt" &
  local perf_pid=$!
  sleep 0.5
  read -r u0 s0 < <(cpu_ticks)
  local done_count snapshot_pid=
  if [ "$tcp_state" = 1 ]; then
    (sleep "$(awk -v s="$seconds" 'BEGIN { print s / 2 }')"
     ss -tin state established "( sport = :$port )" > "$work/ss.txt") &
    snapshot_pid=$!
  fi
  done_count=$(send "$1" "$seconds" "$work/client.txt")
  read -r u1 s1 < <(cpu_ticks)
  [ -n "$snapshot_pid" ] && wait "$snapshot_pid"
  kill -INT "$perf_pid"
  wait "$perf_pid" 2>/dev/null || true
  local hz
  hz=$(getconf CLK_TCK)
  local client_ms
  client_ms=$(awk -F, '$3 == "task-clock" { print $1 }' "$work/client.txt")
  awk -F, -v n="$done_count" -v u=$((u1 - u0)) -v s=$((s1 - s0)) -v hz="$hz" -v names="$by_name" -v c="$client_ms" '
    $3 == "raw_syscalls:sys_enter" { total = $1 }
    $3 ~ /^syscalls:sys_enter_/ && $1 > 0 { sub("syscalls:sys_enter_", "", $3); list = list sprintf(" %s=%.2f", $3, $1 / n) }
    END { printf "%.2f %.1f %.1f %.1f%s\n", total / n, u * 1e6 / hz / n, s * 1e6 / hz / n, c * 1e3 / n, (names == 1 ? list : "") }
  ' "$work/perf.txt" | tr -d '\n'
  if [ "$tcp_state" = 1 ]; then tcp_medians "$work/ss.txt"; fi
  echo
}

# User-space instructions per request, the server run under callgrind.
callgrind_row() {  # size
  send "$1" 1 > /dev/null
  callgrind_control -z "$server_pid" > /dev/null 2>&1
  local done_count
  done_count=$(send "$1" "$seconds")
  rm -f "$work"/callgrind.out.*
  callgrind_control -d "$server_pid" > /dev/null 2>&1
  local total
  total=$(cat "$work"/callgrind.out.*.[0-9]* 2>/dev/null | awk '/^summary:/ { sum += $2 } END { print sum + 0 }')
  awk -v t="$total" -v n="$done_count" 'BEGIN { printf "%.0f\n", t / n }'
}

echo "${seconds}s per row over $connections connections, wrk on cores $client_cores; per request:"
printf '%-8s %-9s %12s %9s %8s %8s %9s\n' server size instr_user syscalls user_us sys_us client_us
for server in $servers; do
  declare -A native=()
  rows=()
  for size in $sizes; do [ "$server-$size" = nginx-page ] || rows+=("$size"); done
  [ ${#rows[@]} -gt 0 ] || continue
  start_server "$server"
  for size in "${rows[@]}"; do native[$size]=$(native_row "$size"); done
  stop_server
  start_server "$server" valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out.%p" \
    --dump-instr=no --compress-strings=no
  for size in "${rows[@]}"; do
    read -r calls_per user_us sys_us client_us rest <<< "${native[$size]} "
    printf '%-8s %-9s %12s %9s %8s %8s %9s %s\n' "$server" "$size" "$(callgrind_row "$size")" "$calls_per" \
      "$user_us" "$sys_us" "$client_us" "$rest"
  done
  stop_server
  unset native
done
