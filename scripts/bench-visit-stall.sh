#!/usr/bin/env bash
# Answers while the visit database stalls. vyas logs each visit of one static file to a
# private MariaDB server; wrk asks at a steady rate (each connection waits between requests)
# for a run with the database awake and a run in which it is frozen (SIGSTOP) for STALL
# seconds from the fifth. Prints wrk's latency percentiles for both, then the visit rows stored
# and those the daily log counts as not written, against the requests wrk saw answered (a few
# answers wrk cut off at its end may be stored too). With a revision, that revision's vyas
# serves instead. Needs wrk; runs a private MariaDB.
#   scripts/bench-visit-stall.sh [revision]
#   STALL=20 CONNECTIONS=16 PAUSE_MS=80 (the defaults: about 200 requests a second);
#   TREE=build measures a tree already built instead
set -euo pipefail
cd "$(dirname "$0")/.."
revision=${1:-}
stall=${STALL:-20}
connections=${CONNECTIONS:-16}
pause=${PAUSE_MS:-80}

source scripts/bench-loopback.sh
install_servers
if [ -n "${TREE:-}" ]; then
  tree=$TREE  # a tree already built
else
  source scripts/bench-revision.sh
  bench_tree "$revision"
fi
source scripts/db-server.sh
db_server_start "$work/db" >/dev/null
trap 'db_server_stop; cleanup' EXIT
sql() { mariadb --no-defaults --protocol=tcp -h"$VYDB_TEST_HOST" -P"$VYDB_TEST_PORT" -u"$VYDB_TEST_USER" \
  -p"$VYDB_TEST_PASSWORD" -N "$VYDB_TEST_DATABASE" "$@"; }
sql < samples/vyas/db/tvisit.sql

port=$(free_port)
mkdir -p "$work/site"
echo '<p>home</p>' > "$work/site/index.html"
printf 'html\ttext/html\n' > "$work/mime_types.txt"
cat > "$work/VYAS.cfg" <<CFG
config {
  server { port:$port logvisit:1 visitdb { server:"$VYDB_TEST_HOST:$VYDB_TEST_PORT" db:$VYDB_TEST_DATABASE
    user:"$VYDB_TEST_USER" password:"$VYDB_TEST_PASSWORD" } }
  vd { path:$work/site files { 1:html } }
}
CFG
echo "function delay() return $pause end" > "$work/pace.lua"

taskset -c "$server_cores" "$tree/bin/vyas" "$work" > "$work/vyas.out" 2>&1 &
vyas_pid=$!
pids+=($vyas_pid)
wait_for "http://127.0.0.1:$port/index.html"

echo "vyas of ${revision:-this tree}; load average before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
seconds=$((stall + 10))
run() {  # name
  taskset -c "$client_cores" wrk -t2 -c"$connections" -d"${seconds}s" --timeout 120s --latency -s "$work/pace.lua" \
    "http://127.0.0.1:$port/index.html?run=$1" > "$work/wrk-$1.out"
}
run awake
run stall &
wrk_pid=$!
sleep 5
kill -STOP "$db_server_pid"
sleep "$stall"
kill -CONT "$db_server_pid"
wait "$wrk_pid"

# The stop stores or counts every row still queued.
kill "$vyas_pid"
wait "$vyas_pid" || true
log=$(cat "$work"/logs/*.log 2>/dev/null || true)
lost=$( (grep -o ' not written ([0-9]*' <<<"$log" || true) | tr -dc '0-9\n' | sort -n | tail -1)
unknown=$( (grep -o 'perhaps not written ([0-9]*' <<<"$log" || true) | tr -dc '0-9\n' | sort -n | tail -1)

printf '%-7s %10s %8s %8s %8s %8s %9s %8s\n' run requests "req/s" p50 p90 p99 max stored
for name in awake stall; do
  out="$work/wrk-$name.out"
  printf '%-7s %10s %8s %8s %8s %8s %9s %8s\n' "$name" \
    "$(awk '/requests in/ { print $1 }' "$out")" "$(awk '/Requests\/sec/ { print $2 }' "$out")" \
    "$(awk '$1 == "50%" { print $2 }' "$out")" "$(awk '$1 == "90%" { print $2 }' "$out")" \
    "$(awk '$1 == "99%" { print $2 }' "$out")" "$(awk '/Latency/ && !/Distribution/ { print $4 }' "$out")" \
    "$(sql -e "select count(*) from tvisit where Url like '%run=$name'")"
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "rows counted as not written: ${lost:-0}, as perhaps not written: ${unknown:-0}"
