#!/usr/bin/env bash
# Installs what is needed, builds, and runs the main job: the sample site (samples/vyas/site)
# on the VYAS server, with a private MariaDB server holding its tables, until Ctrl-C. The
# database is made afresh at every start; VYAS_DEMO_PASSWORD sets the sample user's password
# (a fresh one is made and shown otherwise), VYAS_PORT the server's port (8080).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
port=${VYAS_PORT:-8080}

source scripts/db-server.sh
source scripts/site-db.sh
db_server_start build/site-db >/dev/null
site_db_load vyas_site
site_db_user vyas_site vyas_site
site_root_write build/site-root "$port" vyas_site vyas_site "$site_db_password"

echo "Open http://127.0.0.1:$port/ in a browser and log in as demo with the password"
echo "$site_demo_password ; Ctrl-C stops the server and its database."
# Not exec: the database server stops when this script ends.
build/bin/vyas build/site-root
