#!/usr/bin/env bash
# Two vyas nodes behind nginx, set up from samples/cluster/: each node has its own root and
# copy of the site, both share one session folder and a fresh database of the test server
# (VYDB_TEST_*). A login through nginx must hold on whichever node answers, the nodes must
# take turns (each node's daily log shows which one answered), and the site must keep
# answering through the remaining node once the other stops.
# Skipped (status 77) without a database server, nginx or curl.
#   cluster_e2e.sh <vyas program>
set -euo pipefail
vyas=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/site-db.sh"
samples=$here/../../samples

if [ -z "${VYDB_TEST_HOST:-}" ]; then
  echo "skipped: no database server (VYDB_TEST_HOST is not set; scripts/test.sh starts one)"
  exit 77
fi
nginx=$(command -v nginx || echo /usr/sbin/nginx)
[ -x "$nginx" ] || { echo "skipped: nginx is not installed"; exit 77; }
for program in curl python3 mariadb; do
  command -v "$program" >/dev/null || { echo "skipped: $program is not installed"; exit 77; }
done

work=$(mktemp -d)
secret=$(site_fresh_secret)
database="vyas_cluster_${secret:0:12}"
declare -A node_pid=()
nginx_pid=""
stop_pid() {
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}
finish() {
  [ -n "$nginx_pid" ] && stop_pid "$nginx_pid"
  for node in "${!node_pid[@]}"; do stop_pid "${node_pid[$node]}"; done
  echo "DROP DATABASE IF EXISTS \`$database\`;" | site_sql >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap finish EXIT

fail() {
  echo "FAILED: $*" >&2
  for node in 1 2; do
    echo "--- node $node output" >&2
    cat "$work/node$node/vyas.out" >&2 2>/dev/null || true
  done
  echo "--- nginx error log" >&2
  cat "$work/nginx/error.log" >&2 2>/dev/null || true
  exit 1
}

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

wait_port() {  # port pid
  for _ in $(seq 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0
    kill -0 "$2" 2>/dev/null || fail "the server for port $1 ended"
    sleep 0.1
  done
  fail "nothing listens on port $1"
}

# Fills a sample with this machine's values; every mark must have been replaced.
fill() {  # sample output sed-expressions...
  local sample=$1 output=$2
  shift 2
  sed "$@" "$sample" > "$output"
  if grep -q -E '10\.0\.0\.|/srv/vyas-sessions|change-me|listen 80;' "$output"; then
    fail "$sample changed: a value of the sample was not replaced"
  fi
}

site_db_load "$database"
sessions=$work/sessions
mkdir -p "$sessions"
declare -A port=([1]=$(free_port) [2]=$(free_port))
for node in 1 2; do
  root=$work/node$node
  mkdir -p "$root/site"
  cp "$samples/vyas/site/"* "$root/site/"
  rm -f "$root/site/"*.vyhc
  cp "$samples/vyas/mime_types.txt" "$root/"
  (umask 077; fill "$samples/cluster/VYAS.cfg" "$root/VYAS.cfg" -e "s|port:8080|port:${port[$node]}|" \
    -e "s|/srv/vyas-sessions|$sessions|" -e "s|10.0.0.20:3306|$VYDB_TEST_HOST:$VYDB_TEST_PORT|" \
    -e "s|database:\"vyas_site\"|database:\"$database\"|" -e "s|dbuser:\"vyas_site\"|dbuser:\"$VYDB_TEST_USER\"|" \
    -e "s|change-me|$VYDB_TEST_PASSWORD|")
  timeout 280 "$vyas" "$root" > "$root/vyas.out" 2>&1 &
  node_pid[$node]=$!
done
for node in 1 2; do wait_port "${port[$node]}" "${node_pid[$node]}"; done

# nginx with every path of its own in the work folder; one worker, so that its round robin
# is one sequence. Its workers may run as another user, who must reach the temporary folders.
nginx_port=$(free_port)
mkdir -p "$work/nginx"
chmod a+rx "$work" "$work/nginx"
fill "$samples/cluster/nginx-vyas.conf" "$work/nginx/vyas.conf" -e "s|10.0.0.11:8080|127.0.0.1:${port[1]}|" \
  -e "s|10.0.0.12:8080|127.0.0.1:${port[2]}|" -e "s|listen 80;|listen 127.0.0.1:$nginx_port;|"
cat > "$work/nginx/nginx.conf" <<CONF
worker_processes 1;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 256; }
http {
  access_log off;
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  include $work/nginx/vyas.conf;
}
CONF
timeout 280 "$nginx" -p "$work/nginx" -c "$work/nginx/nginx.conf" -e "$work/nginx/error.log" \
  > "$work/nginx/stderr" 2>&1 &
nginx_pid=$!
wait_port "$nginx_port" "$nginx_pid"
base="http://127.0.0.1:$nginx_port"

# Script pages a node has run, by the line its page handler writes to the daily log.
pages_run() {  # node
  cat "$work/node$1/logs/"VYAS*.log 2>/dev/null | grep -c "enter FileHandlerVy" || true
}
declare -A seen=([1]=0 [2]=0)
# Sets node to the node whose count rose since the last call (the log is written about once
# a second), or fails.
answered_by() {
  local count
  for _ in $(seq 150); do
    for node in 1 2; do
      count=$(pages_run "$node")
      if [ "$count" -gt "${seen[$node]}" ]; then
        seen[$node]=$count
        return 0
      fi
    done
    sleep 0.1
  done
  fail "no node logged the request"
}

# One request through nginx; the page goes to $work/page, its headers to $work/headers and the
# node that ran it to $node. While both nodes run, they must take turns.
previous=""
request() {  # curl arguments...
  curl -sS --max-time 30 -D "$work/headers" -o "$work/page" -w '%{http_code}' "$@" > "$work/status" ||
    fail "curl $*"
  [ "$(cat "$work/status")" = 200 ] || fail "status $(cat "$work/status") for $*"
  answered_by
  if [ -n "${node_pid[2]:-}" ]; then
    [ "$node" != "$previous" ] || fail "node $node answered twice in a row"
  fi
  previous=$node
}
user_of_page() { sed -n 's|.*<span id="user">\([^<]*\)</span>.*|\1|p' "$work/page"; }

request -X POST --data-urlencode login=1 --data-urlencode name=demo \
  --data-urlencode "password=$site_demo_password" "$base/login.vyh"
sid=$(sed -n 's/^Set-Cookie: __sid__=\([^;]*\).*/\1/Ip' "$work/headers" | tr -d '\r')
[ -n "$sid" ] || fail "the login set no session cookie"
# The id goes out percent-encoded; its file is named by the id itself.
[ -f "$sessions/$(printf '%b' "${sid//%/\\x}")" ] || fail "no session file for $sid in the shared folder"

# Four requests with the session: every node that answers sees the login.
for _ in 1 2 3 4; do
  request -b "__sid__=$sid" "$base/notes.vyh"
  [ "$(user_of_page)" = demo ] || fail "node $node does not see the session's user"
done

# The logout on one node ends the session for the other as well.
request -b "__sid__=$sid" "$base/logout.vyh"
request -b "__sid__=$sid" "$base/notes.vyh"
grep -q 'href="login.vyh"' "$work/page" && [ -z "$(user_of_page)" ] ||
  fail "node $node still sees the session after the logout"
[ -z "$(ls -A "$sessions")" ] || fail "the session folder is not empty after the logout"

# With node 2 stopped, node 1 answers everything.
status=0
kill "${node_pid[2]}"
wait "${node_pid[2]}" || status=$?
unset 'node_pid[2]'
[ "$status" -eq 0 ] || fail "node 2 ended with status $status"
for _ in 1 2 3 4; do
  request "$base/notes.vyh"
  grep -q '<table id="notes">' "$work/page" || fail "the list page is incomplete"
  [ "$node" = 1 ] || fail "node $node answered after it stopped"
done

# The nodes must stop cleanly, and in the sanitizer tree without a report.
kill "${node_pid[1]}"
wait "${node_pid[1]}" || status=$?
unset 'node_pid[1]'
if [ "$status" -ne 0 ] || grep -q -E "runtime error:|Sanitizer" "$work/node1/vyas.out" "$work/node2/vyas.out"; then
  fail "a node ended with status $status or a sanitizer report"
fi
echo "cluster: two nodes took turns on one session; node 1 answered alone after node 2 stopped"
