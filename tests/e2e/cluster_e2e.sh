#!/usr/bin/env bash
# Two vyas nodes behind nginx, set up from samples/cluster/: each node has its own root and
# copy of the site, both share one session folder and a fresh database of the test server
# (VYDB_TEST_*). A login through nginx must hold on whichever node answers, the nodes must
# take turns (each node's daily log shows which one answered), a rolling restart of both
# nodes under load must fail no request, a node stopped by SIGTERM while notes are added
# must answer each POST truly (a note added exactly once for each 200, none for any other
# answer), and the site must keep answering through the remaining node.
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
  if grep -q -E '10\.0\.0\.|/srv/vyas-sessions|change-me|listen 80 ' "$output"; then
    fail "$sample changed: a value of the sample was not replaced"
  fi
}

site_db_load "$database"
sessions=$work/sessions
mkdir -p "$sessions"
declare -A port=([1]=$(free_port) [2]=$(free_port))
start_node() {  # node
  timeout 280 "$vyas" "$work/node$1" >> "$work/node$1/vyas.out" 2>&1 &
  node_pid[$1]=$!
}
# SIGTERM must end the node with status 0.
stop_node() {  # node
  local status=0
  kill -TERM "${node_pid[$1]}"
  wait "${node_pid[$1]}" || status=$?
  unset "node_pid[$1]"
  [ "$status" -eq 0 ] || fail "node $1 ended with status $status"
}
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
  start_node "$node"
done
for node in 1 2; do wait_port "${port[$node]}" "${node_pid[$node]}"; done

# nginx with every path of its own in the work folder; one worker, so that its round robin
# is one sequence. Its workers may run as another user, who must reach the temporary folders.
nginx_port=$(free_port)
mkdir -p "$work/nginx"
chmod a+rx "$work" "$work/nginx"
fill "$samples/cluster/nginx-vyas.conf" "$work/nginx/vyas.conf" -e "s|10.0.0.11:8080|127.0.0.1:${port[1]}|" \
  -e "s|10.0.0.12:8080|127.0.0.1:${port[2]}|" -e "s|listen 80 default_server;|listen 127.0.0.1:$nginx_port;|"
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

# A load through nginx from a few clients on kept-alive connections, until the file
# $work/load.stop appears (or 60 s pass): GET a page, or POST notes each with a title of its
# own. Each request's title (or path) and status go to the output file; "error" when the
# connection failed without an answer. It returns once the first answer came, so that what
# follows happens under load however slowly the client starts.
load() {  # GET|POST path output [session id]
  rm -f "$work/load.stop" "$work/load.started"
  python3 - "$@" "$nginx_port" "$work/load.stop" <<'PY' &
import http.client, os, sys, threading, time, urllib.parse
method, path, output, rest = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
sid = rest[0] if len(rest) == 3 else ""
port, stop = int(rest[-2]), rest[-1]
started = os.path.join(os.path.dirname(stop), "load.started")
lines, lock, deadline = [], threading.Lock(), time.time() + 60
def client(number):
    connection, count = None, 0
    while not os.path.exists(stop) and time.time() < deadline:
        count += 1
        title = "load-%d-%d" % (number, count)
        try:
            connection = connection or http.client.HTTPConnection("127.0.0.1", port, timeout=30)
            headers = {"Cookie": "__sid__=" + sid} if sid else {}
            body = None
            if method == "POST":
                body = urllib.parse.urlencode({"add": "1", "title": title})
                headers["Content-Type"] = "application/x-www-form-urlencoded"
            connection.request(method, path, body, headers)
            response = connection.getresponse()
            response.read()
            status = str(response.status)
            if response.getheader("Connection", "").lower() == "close":
                connection.close()
                connection = None
        except (OSError, http.client.HTTPException):
            status = "error"
            if connection:
                connection.close()
            connection = None
        with lock:
            lines.append("%s %s" % (title if method == "POST" else path, status))
            if len(lines) == 1:
                open(started, "w").close()
threads = [threading.Thread(target=client, args=(n,)) for n in range(8)]
for thread in threads: thread.start()
for thread in threads: thread.join()
with open(output, "w") as out: out.write("".join(line + "\n" for line in lines))
PY
  load_pid=$!
  local waited
  for waited in $(seq 1 600); do
    [ -e "$work/load.started" ] && return
    kill -0 "$load_pid" 2>/dev/null || break
    sleep 0.1
  done
  fail "the load client sent no request"
}
end_load() {
  touch "$work/load.stop"
  wait "$load_pid" || fail "the load client failed"
}

# A rolling restart under load: each node stops (SIGTERM) and starts again once the other
# answers; nginx must have answered every request.
load GET /table.vyh "$work/rolling"
sleep 0.5
for node in 1 2; do
  stop_node "$node"
  start_node "$node"
  wait_port "${port[$node]}" "${node_pid[$node]}"
  sleep 0.3
done
end_load
answered=$(grep -c ' 200$' "$work/rolling" || true)
failed=$(grep -v -c ' 200$' "$work/rolling" || true)
[ "$answered" -gt 0 ] && [ "$failed" -eq 0 ] ||
  fail "rolling restart: $failed of $((answered + failed)) requests failed: $(grep -v ' 200$' "$work/rolling" | sort | uniq -c)"
echo "cluster: rolling restart of both nodes, $answered requests answered, none failed"

# Notes added under load while node 2 stops: a POST answered 200 added its note once, one
# answered otherwise added none.
curl -sS --max-time 30 -D "$work/headers" -o /dev/null -X POST --data-urlencode login=1 --data-urlencode name=demo \
  --data-urlencode "password=$site_demo_password" "$base/login.vyh" || fail "the second login"
sid=$(sed -n 's/^Set-Cookie: __sid__=\([^;]*\).*/\1/Ip' "$work/headers" | tr -d '\r')
[ -n "$sid" ] || fail "the second login set no session cookie"
load POST /add.vyh "$work/posts" "$sid"
sleep 0.5
stop_node 2
sleep 0.5
end_load
echo "SELECT title FROM notes WHERE title LIKE 'load-%';" | site_sql -N "$database" | sort > "$work/stored" ||
  fail "cannot read the notes"
[ -z "$(uniq -d "$work/stored")" ] || fail "notes added twice: $(uniq -d "$work/stored" | head)"
awk '$2 == 200 { print $1 }' "$work/posts" | sort > "$work/posted"
missing=$(comm -23 "$work/posted" "$work/stored")
[ -z "$missing" ] || fail "POSTs answered 200 whose notes are missing: $(echo $missing | head -c 300)"
awk '$2 != 200 { print $1 }' "$work/posts" | sort > "$work/refused"
unfaithful=$(comm -12 "$work/refused" "$work/stored")
[ -z "$unfaithful" ] || fail "POSTs not answered 200 whose notes were added: $unfaithful"
echo "cluster: node 2 stopped during $(wc -l < "$work/posts") POSTs: $(wc -l < "$work/posted") added once," \
  "$(wc -l < "$work/refused") refused and not added"
# The daily logs of the load are written within a second; counting starts after them.
sleep 1.5
for node in 1 2; do seen[$node]=$(pages_run "$node"); done

# With node 2 stopped, node 1 answers everything.
for _ in 1 2 3 4; do
  request "$base/notes.vyh"
  grep -q '<table id="notes">' "$work/page" || fail "the list page is incomplete"
  [ "$node" = 1 ] || fail "node $node answered after it stopped"
done

# The nodes must stop cleanly, and in the sanitizer tree without a report.
stop_node 1
if grep -q -E "runtime error:|Sanitizer" "$work/node1/vyas.out" "$work/node2/vyas.out"; then
  fail "a node ended with a sanitizer report"
fi
echo "cluster: two nodes took turns on one session; node 1 answered alone after node 2 stopped"
