#!/usr/bin/env bash
# Runs the sample site on a fresh database of the test server (VYDB_TEST_*) and a free
# loopback port, then drives it with headless Chromium (site_browser.py).
#   site_e2e.sh <vyas program> <artefact folder>
set -euo pipefail
vyas=$1
artefacts=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/site-db.sh"

if [ -z "${VYDB_TEST_HOST:-}" ]; then
  echo "skipped: no database server (VYDB_TEST_HOST is not set; scripts/test.sh starts one)"
  exit 77
fi
for program in chromium chromedriver python3 mariadb; do
  command -v "$program" >/dev/null || { echo "skipped: $program is not installed"; exit 77; }
done

work=$(mktemp -d)
secret=$(site_fresh_secret)
database="vyas_e2e_${secret:0:12}"
vyas_pid=""
finish() {
  if [ -n "$vyas_pid" ]; then
    kill "$vyas_pid" 2>/dev/null || true
    wait "$vyas_pid" 2>/dev/null || true
  fi
  echo "DROP DATABASE IF EXISTS \`$database\`;" | site_sql >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap finish EXIT

site_db_load "$database"
mkdir -p "$work/site" "$artefacts"
cp "$here/../../samples/vyas/site/"* "$work/site/"
rm -f "$work/site/"*.vyhc
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
site_root_write "$work/root" "$port" "$database" "$VYDB_TEST_USER" "$VYDB_TEST_PASSWORD" "$work/site"

timeout 280 "$vyas" "$work/root" > "$work/vyas.out" 2>&1 &
vyas_pid=$!
for _ in $(seq 100); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  kill -0 "$vyas_pid" 2>/dev/null || { cat "$work/vyas.out" >&2; echo "vyas ended" >&2; exit 1; }
  sleep 0.1
done

status=0
timeout 200 python3 "$here/site_browser.py" --base "http://127.0.0.1:$port" --password "$site_demo_password" \
  --profile "$work/profile" --screenshot "$artefacts/site-e2e.png" || status=$?

# The server must stop cleanly, and in the sanitizer tree without a report.
kill "$vyas_pid"
vyas_status=0
wait "$vyas_pid" || vyas_status=$?
vyas_pid=""
if [ "$vyas_status" -ne 0 ] || grep -q -E "runtime error:|Sanitizer" "$work/vyas.out"; then
  cat "$work/vyas.out" >&2
  echo "vyas ended with status $vyas_status" >&2
  status=1
fi
# The sample has a demo login: its root serves this machine only.
if grep -q "listening on every interface" "$work/vyas.out"; then
  cat "$work/vyas.out" >&2
  echo "the sample site listens on every interface" >&2
  status=1
fi
exit "$status"
