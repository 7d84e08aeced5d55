# The sample site on a MariaDB server started by scripts/db-server.sh; source both, then
#   site_db_load <database>             # tables, sample rows and the user "demo"
#   site_db_user <database> <user>      # a user for the site with a fresh password
#   site_root_write <folder> <port> <database> <user> <password> [site folder]
#                                       # a vyas root serving samples/vyas/site (or that folder)
#                                       # on 127.0.0.1 only: the site has a demo login
# site_db_load sets site_demo_password (VYAS_DEMO_PASSWORD, else a fresh one); site_db_user
# sets site_db_password. Fresh passwords are hex, so no quoting is needed anywhere.

site_source=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

site_sql() {  # [database] < statements
  MYSQL_PWD="$VYDB_TEST_PASSWORD" mariadb --no-defaults --protocol=tcp --host="$VYDB_TEST_HOST" \
    --port="$VYDB_TEST_PORT" --user="$VYDB_TEST_USER" "$@"
}

site_fresh_secret() { od -An -tx1 -N16 /dev/urandom | tr -d ' \n'; }

site_db_load() {
  local database=$1
  site_demo_password=${VYAS_DEMO_PASSWORD:-$(site_fresh_secret)}
  if ! [[ "$site_demo_password" =~ ^[A-Za-z0-9._-]+$ ]]; then
    echo "site-db: VYAS_DEMO_PASSWORD may hold only letters, digits, '.', '_' and '-'" >&2
    return 1
  fi
  echo "CREATE DATABASE \`$database\` CHARACTER SET utf8mb4;" | site_sql || return 1
  site_sql "$database" < "$site_source/samples/vyas/db/site.sql" || return 1
  site_sql "$database" < "$site_source/samples/vyas/db/site-rows.sql" || return 1
  # The salt and the hash are made by the database, as the login page checks them.
  site_sql "$database" <<SQL || return 1
INSERT INTO users (name, salt, hash)
  SELECT 'demo', fresh.salt, SHA2(CONCAT(fresh.salt, '$site_demo_password'), 256)
  FROM (SELECT HEX(RANDOM_BYTES(16)) AS salt) AS fresh;
SQL
}

site_db_user() {
  local database=$1 user=$2 host
  site_db_password=$(site_fresh_secret)
  for host in localhost 127.0.0.1; do
    site_sql <<SQL || return 1
CREATE USER '$user'@'$host' IDENTIFIED BY '$site_db_password';
GRANT SELECT, INSERT, UPDATE, DELETE ON \`$database\`.* TO '$user'@'$host';
SQL
  done
}

site_root_write() {
  local folder=$1 port=$2 database=$3 user=$4 password=$5 site=${6:-$site_source/samples/vyas/site}
  mkdir -p "$folder"
  cp "$site_source/samples/vyas/mime_types.txt" "$folder/"
  # The settings hold the database password: readable by this user only.
  (umask 077; cat > "$folder/VYAS.cfg") <<CFG
config {
  server {
    port:$port
    bindaddress:"127.0.0.1"
    enablelog:1
  }
  vd {
    path:"$site"
    files { 1:html 2:css 3:png 4:vyh }
    defaultfiles { 1:notes.vyh }
    serveraddr:"$VYDB_TEST_HOST:$VYDB_TEST_PORT"
    database:"$database"
    dbuser:"$user"
    dbpass:"$password"
  }
}
CFG
}
