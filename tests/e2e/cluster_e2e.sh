#!/usr/bin/env bash
# Two vyas nodes behind nginx with TLS, set up as docs/scaling.md says: its steps run as
# written (with this run's folders, ports and names in place of the guide's), from
# samples/cluster/, on one machine: each node has its own root and copy of the site, both
# share one session folder and a fresh database of the test server (VYDB_TEST_*), and nginx
# has a self-signed certificate made here. Plain http must send the browser to https, a
# folder's redirect must lead back through nginx with the browser's host and port, a login
# over https must hold on whichever node answers (its cookie marked Secure), and the nodes
# must take turns (each node's daily log shows which one answered). Every https request goes
# over HTTP/2, as browsers send it to nginx. Then 100 users post notes while the nodes are
# stopped by SIGTERM and started again 40 times, taking turns: every POST must be answered
# 200 and add its note exactly once (no 502, no 503).
# Skipped (status 77) without a database server, nginx, curl or openssl.
# With CLUSTER_MEASURE=1 (scripts/bench-restarts.sh) only the restarts run, and their figures
# are printed, not checked, so that another build of vyas can be measured the same way.
# With CLUSTER_KEEP_WORK=1 the run's folder (node logs, each POST's answer) stays for a look.
#   cluster_e2e.sh <vyas program>
set -euo pipefail
vyas=$1
measure=${CLUSTER_MEASURE:-0}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/site-db.sh"
source_tree=$(cd "$here/../.." && pwd)
samples=$source_tree/samples
bin=$(cd "$(dirname "$vyas")" && pwd)

if [ -z "${VYDB_TEST_HOST:-}" ]; then
  echo "skipped: no database server (VYDB_TEST_HOST is not set; scripts/test.sh starts one)"
  exit 77
fi
nginx=$(command -v nginx || echo /usr/sbin/nginx)
[ -x "$nginx" ] || { echo "skipped: nginx is not installed"; exit 77; }
for program in curl python3 mariadb openssl; do
  command -v "$program" >/dev/null || { echo "skipped: $program is not installed"; exit 77; }
done

# The load: users posting at once, and SIGTERM restarts taking turns on the two nodes. 100
# users keep every connection nginx holds to a stopping node busy and make it open new ones,
# so a request meets the node's close, and its port's, at every stop. Each node runs a second
# after it answers again before the other stops: a connection begun in a stop's first
# milliseconds tries that node again a second later, which must not find it stopping anew.
# About a minute in all; no restart begins after restart_seconds, so that a slow machine (a
# sanitizer build under load) ends in time, and the result line says how many were made.
users=100
restarts=40
restart_pause=0.5
restart_seconds=150

work=$(mktemp -d)
secret=$(site_fresh_secret)
# The guide's database and user, under a name of this run.
site="vyas_c${secret:0:12}"
declare -A node_pid=()
nginx_pid=""
fake_pid=""
stop_pid() {
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}
finish() {
  [ -n "$nginx_pid" ] && stop_pid "$nginx_pid"
  [ -n "$fake_pid" ] && stop_pid "$fake_pid"
  for node in "${!node_pid[@]}"; do stop_pid "${node_pid[$node]}"; done
  site_sql <<SQL >/dev/null 2>&1 || true
DROP DATABASE IF EXISTS \`$site\`;
DROP USER IF EXISTS '$site'@'127.0.0.1';
SQL
  [ "${CLUSTER_KEEP_WORK:-0}" = 1 ] && echo "work kept in $work" >&2 || rm -rf "$work"
}
trap finish EXIT

fail() {
  echo "FAILED: $*" >&2
  for node in 1 2; do
    echo "--- node $node output" >&2
    cat "$work/node$node/vyas.out" >&2 2>/dev/null || true
  done
  echo "--- nginx error log" >&2
  tail -50 "$work/nginx/error.log" >&2 2>/dev/null || true
  exit 1
}

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

# A sanitizer build on a loaded machine may take seconds to start.
wait_port() {  # port pid
  for _ in $(seq 600); do
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0
    kill -0 "$2" 2>/dev/null || fail "the server for port $1 ended"
    sleep 0.1
  done
  fail "nothing listens on port $1"
}

# Runs a named block of docs/scaling.md as written, in the shell its tag names, from the
# source tree, with the guide's names replaced by the sed expressions. Creating a system user
# and giving it files need a machine of its own: those two commands only say what they would do.
run_guide_step() {  # name sed-expressions...
  local name=$1 shell
  shift
  shell=$(python3 "$here/../docs/guide_block.py" "$source_tree/docs/scaling.md" "$name" --language) ||
    fail "docs/scaling.md has no step $name"
  {
    echo 'useradd() { echo "(useradd $*)"; }; chown() { echo "(chown $*)"; }'
    # The administrator's client, on the test server.
    declare -f site_sql | sed 's/ mariadb / command mariadb /'
    echo 'mariadb() { site_sql "$@"; }'
    python3 "$here/../docs/guide_block.py" "$source_tree/docs/scaling.md" "$name" | sed "$@"
  } > "$work/step-$name.sh"
  (cd "$source_tree" && "$shell" -eu "$work/step-$name.sh") > "$work/step-$name.out" 2>&1 ||
    fail "the guide's step $name in $shell: $(cat "$work/step-$name.out")"
}

# Fills a sample with this machine's values; every mark must have been replaced.
fill() {  # sample output sed-expressions...
  local sample=$1 output=$2
  shift 2
  sed "$@" "$sample" > "$output"
  if grep -q -E '10\.0\.0\.|/srv/vyas-sessions|change-me|listen (80|443) |/etc/nginx/' "$output"; then
    fail "$sample changed: a value of the sample was not replaced"
  fi
}

# The guide's steps: the program, each node's root, the session folder, the database.
run_guide_step install-node -e "s|/opt/vyas|$work/opt|g" -e "s|build/bin/|$bin/|g"
declare -A port=([1]=$(free_port) [2]=$(free_port))
for node in 1 2; do
  run_guide_step node-root -e "s|/srv/vyas-node|$work/node$node|g"
  rm -f "$work/node$node/site/"*.vyhc
done
sessions=$work/sessions
run_guide_step sessions -e "s|/srv/vyas-sessions|$sessions|g"
database_password=$(site_fresh_secret)
site_demo_password=$(site_fresh_secret)
run_guide_step database -e "s|vyas_site|$site|g" -e "s|10\.0\.0\.%|127.0.0.1|g" \
  -e "s|a-long-random-password|$database_password|g" -e "s|the-password|$site_demo_password|g"
# A folder of the site for the redirect that adds its final "/".
mkdir -p "$work/node1/site/sub" "$work/node2/site/sub"
for node in 1 2; do echo '@{ echo("the sub folder"); }' > "$work/node$node/site/sub/notes.vyh"; done

start_node() {  # node
  timeout 540 "$work/opt/bin/vyas" "$work/node$1" >> "$work/node$1/vyas.out" 2>&1 &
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
# Whether a socket listens on the port at an address other than 127.0.0.1.
listens_beyond_loopback() {  # port
  python3 - "$1" <<'PY'
import sys
port = "%04X" % int(sys.argv[1])
for line in open("/proc/net/tcp").readlines()[1:]:
    local, state = line.split()[1], line.split()[3]
    if state == "0A" and local.endswith(":" + port) and local != "0100007F:" + port:
        sys.exit(0)
sys.exit(1)
PY
}
for node in 1 2; do
  root=$work/node$node
  (umask 077; fill "$samples/cluster/VYAS.cfg" "$root/VYAS.cfg" -e "s|port:8080|port:${port[$node]}|" \
    -e "s|bindaddress:\"10.0.0.11\"|bindaddress:\"127.0.0.1\"|" -e "s|/srv/vyas-sessions|$sessions|" \
    -e "s|10.0.0.20:3306|$VYDB_TEST_HOST:$VYDB_TEST_PORT|" -e "s|database:\"vyas_site\"|database:\"$site\"|" \
    -e "s|dbuser:\"vyas_site\"|dbuser:\"$site\"|" -e "s|change-me|$database_password|")
  start_node "$node"
done
for node in 1 2; do
  wait_port "${port[$node]}" "${node_pid[$node]}"
  [ "$measure" = 1 ] || ! listens_beyond_loopback "${port[$node]}" || fail "node $node listens beyond its bindaddress"
done

# nginx with every path of its own in the work folder and the guide's trial certificate;
# one worker, so that its round robin is one sequence. Its workers may run as another user,
# who must reach the temporary folders. A third server block passes requests to a stand-in
# for a node on port 80, whose redirects name no port, through the sample's proxy_redirect.
http_port=$(free_port)
tls_port=$(free_port)
fake_port=$(free_port)
fake_front_port=$(free_port)
mkdir -p "$work/nginx"
chmod a+rx "$work" "$work/nginx"
run_guide_step tls-trial -e "s|/etc/nginx/|$work/nginx/|g"
fill "$samples/cluster/nginx-vyas.conf" "$work/nginx/vyas.conf" -e "s|10.0.0.11:8080|127.0.0.1:${port[1]}|" \
  -e "s|10.0.0.12:8080|127.0.0.1:${port[2]}|" -e "s|listen 80 default_server;|listen 127.0.0.1:$http_port;|" \
  -e "s|listen 443 ssl http2 default_server;|listen 127.0.0.1:$tls_port ssl http2;|" \
  -e "s|https://\$host\$request_uri|https://\$host:$tls_port\$request_uri|" -e "s|/etc/nginx/|$work/nginx/|g"
redirect_rule=$(grep -E '^\s*proxy_redirect ' "$samples/cluster/nginx-vyas.conf")
cat > "$work/nginx/nginx.conf" <<CONF
worker_processes 1;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  include $work/nginx/vyas.conf;
  server {
    listen 127.0.0.1:$fake_front_port;
    location / {
      proxy_pass http://127.0.0.1:$fake_port;
      $redirect_rule
    }
  }
}
CONF
"$nginx" -t -p "$work/nginx" -c "$work/nginx/nginx.conf" -e "$work/nginx/error.log" > "$work/nginx/test.out" 2>&1 ||
  fail "nginx -t: $(cat "$work/nginx/test.out")"
timeout 540 "$nginx" -p "$work/nginx" -c "$work/nginx/nginx.conf" -e "$work/nginx/error.log" \
  > "$work/nginx/stderr" 2>&1 &
nginx_pid=$!
# The stand-in answers every GET with a redirect to the path's rest: /port/x to
# http://www.example.com:8080/x, /noport/x to http://www.example.com/x.
python3 - "$fake_port" <<'PY' > "$work/fake.out" 2>&1 &
import http.server, sys
class Redirect(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        kind, rest = self.path[1:].split("/", 1)
        host = "www.example.com:8080" if kind == "port" else "www.example.com"
        self.send_response(301)
        self.send_header("Location", "http://%s/%s" % (host, rest))
        self.send_header("Content-Length", "0")
        self.end_headers()
    def log_message(self, *args):
        pass
http.server.HTTPServer(("127.0.0.1", int(sys.argv[1])), Redirect).serve_forever()
PY
fake_pid=$!
wait_port "$tls_port" "$nginx_pid"
wait_port "$fake_port" "$fake_pid"
# The client names the site; curl takes it to 127.0.0.1 and checks the certificate.
site_host=www.example.com
base="https://$site_host:$tls_port"
tls=(--cacert "$work/nginx/vyas-site.crt" --resolve "$site_host:$tls_port:127.0.0.1"
     --resolve "$site_host:$http_port:127.0.0.1")
location_of() {  # url [curl arguments...]
  local url=$1
  shift
  curl -sS --max-time 30 "${tls[@]}" -o /dev/null -w '%{http_code} %{redirect_url}' "$@" "$url" ||
    fail "curl $url"
}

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

# One request through nginx's https, over HTTP/2 as browsers speak it there (header names in
# lower case); the page goes to $work/page, its headers to $work/headers and the node that ran
# it to $node. While both nodes run, they must take turns.
previous=""
request() {  # curl arguments...
  curl -sS --max-time 30 --http2 "${tls[@]}" -D "$work/headers" -o "$work/page" -w '%{http_code} HTTP/%{http_version}' \
    "$@" > "$work/status" || fail "curl $*"
  [ "$(cat "$work/status")" = "200 HTTP/2" ] || fail "status $(cat "$work/status") for $*"
  answered_by
  if [ -n "${node_pid[2]:-}" ]; then
    [ "$node" != "$previous" ] || fail "node $node answered twice in a row"
  fi
  previous=$node
}
user_of_page() { sed -n 's|.*<span id="user">\([^<]*\)</span>.*|\1|p' "$work/page"; }

# What the guide promises a browser; not measured (CLUSTER_MEASURE), as a build from before
# bindaddress and securecookies has not all of it.
if [ "$measure" = 0 ]; then
  # Plain http sends the browser to the same place over https; a node's redirect for a folder
  # leads there too, with the browser's host and port, whether or not the node named a port.
  declare -A redirects=(
    ["http://$site_host:$http_port/notes.vyh?a=1"]="301 https://$site_host:$tls_port/notes.vyh?a=1"
    ["$base/sub"]="301 $base/sub/"
    ["$base/sub?x=1"]="301 $base/sub/?x=1"
    ["http://127.0.0.1:$fake_front_port/port/sub/"]="301 http://127.0.0.1:$fake_front_port/sub/"
    ["http://127.0.0.1:$fake_front_port/noport/sub/"]="301 http://127.0.0.1:$fake_front_port/sub/"
  )
  for url in "${!redirects[@]}"; do
    got=$(location_of "$url")
    [ "$got" = "${redirects[$url]}" ] || fail "$url: $got, not ${redirects[$url]}"
  done
  request "$base/sub/"
  grep -q "the sub folder" "$work/page" || fail "the folder's redirect does not lead to its page"

  request -X POST --data-urlencode login=1 --data-urlencode name=demo \
    --data-urlencode "password=$site_demo_password" "$base/login.vyh"
  cookie=$(sed -n 's/^Set-Cookie: \(__sid__=.*\)/\1/Ip' "$work/headers" | tr -d '\r')
  sid=$(sed 's/^__sid__=\([^;]*\).*/\1/' <<<"$cookie")
  [ -n "$sid" ] || fail "the login set no session cookie"
  grep -q -i ';secure$' <<<"$cookie" || fail "the session cookie is not marked Secure: $cookie"
  # The id goes out percent-encoded; its file is named by the id itself.
  [ -f "$sessions/$(printf '%b' "${sid//%/\\x}")" ] || fail "no session file for $sid in the shared folder"
  # The cookie sent over plain http reaches no node: it is sent to https first.
  [ "$(location_of "http://$site_host:$http_port/notes.vyh" -b "__sid__=$sid")" = "301 $base/notes.vyh" ] ||
    fail "a page was served over plain http"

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
fi

# Notes posted by the users while the nodes restart, one at a time: each stops (SIGTERM) and
# starts again once the other answers.
curl -sS --max-time 30 --http2 "${tls[@]}" -D "$work/headers" -o /dev/null -X POST --data-urlencode login=1 \
  --data-urlencode name=demo --data-urlencode "password=$site_demo_password" "$base/login.vyh" || fail "the second login"
sid=$(sed -n 's/^Set-Cookie: __sid__=\([^;]*\).*/\1/Ip' "$work/headers" | tr -d '\r')
[ -n "$sid" ] || fail "the second login set no session cookie"
rm -f "$work/load.stop" "$work/started"
mkdir -p "$work/bodies"
python3 "$here/cluster_load.py" "$base" "$work/nginx/vyas-site.crt" "$sid" "$users" "$work/load.stop" \
  "$work/posts" "$work/bodies" &
load_pid=$!
for _ in $(seq 600); do
  [ -e "$work/started" ] && break
  kill -0 "$load_pid" 2>/dev/null || break
  sleep 0.1
done
[ -e "$work/started" ] || fail "the load client sent no request"
restarts_end=$((SECONDS + restart_seconds))
for ((restart = 0; restart < restarts && SECONDS < restarts_end; restart++)); do
  node=$((restart % 2 + 1))
  stop_node "$node"
  start_node "$node"
  wait_port "${port[$node]}" "${node_pid[$node]}"
  sleep "$restart_pause"
done
touch "$work/load.stop"
wait "$load_pid" || fail "the load client failed"
echo "SELECT title FROM notes WHERE title LIKE 'load-%';" | site_sql -N "$site" | sort > "$work/stored" ||
  fail "cannot read the notes"
statuses=$(awk '{ print $2 }' "$work/posts" | sort | uniq -c | awk '{ printf " %s %s,", $1, $2 }')
echo "cluster: $restart SIGTERM restarts under $users users posting through https (HTTP/2): $(wc -l < "$work/posts")" \
  "POSTs,${statuses%,} (status: count); $(wc -l < "$work/stored") notes stored"
[ "$measure" = 0 ] || exit 0
[ -z "$(uniq -d "$work/stored")" ] || fail "notes added twice: $(uniq -d "$work/stored" | head)"
awk '$2 == 200 { print $1 }' "$work/posts" | sort > "$work/posted"
# A note added answers the way to the list; any other page (the login's way, the form again)
# is a 200 that kept nothing.
(cd "$work/bodies" && xargs grep -L -F 'content="0;url=notes.vyh"' -- < "$work/posted") > "$work/other_pages" || true
if [ -s "$work/other_pages" ]; then
  fail "$(wc -l < "$work/other_pages") POSTs answered 200 with a page other than the way to the list:" \
    "$(head -3 "$work/other_pages" | while read -r title; do echo "$title: $(head -c 300 "$work/bodies/$title")"; done)"
fi
missing=$(comm -23 "$work/posted" "$work/stored")
[ -z "$missing" ] || fail "POSTs answered 200 whose notes are missing: $(echo $missing | head -c 300)"
awk '$2 != 200 { print $1 }' "$work/posts" | sort > "$work/refused"
unfaithful=$(comm -12 "$work/refused" "$work/stored")
[ -z "$unfaithful" ] || fail "POSTs not answered 200 whose notes were added: $unfaithful"
[ -s "$work/posted" ] && [ ! -s "$work/refused" ] || fail "POSTs failed in the restarts"
other_versions=$(awk '$3 != 2 { print $1, "HTTP/" $3 }' "$work/posts" | head -5)
[ -z "$other_versions" ] || fail "POSTs not sent over HTTP/2: $other_versions"
echo "cluster: every POST answered 200, each note added once"
# The daily logs of the load are written within a second; counting starts after them.
sleep 1.5
for node in 1 2; do seen[$node]=$(pages_run "$node"); done
# Behind a working database no page failed.
! grep -h "page error:" "$work"/node*/logs/VYAS*.log || fail "pages failed under the load"

# With node 2 stopped, node 1 answers everything.
stop_node 2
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
