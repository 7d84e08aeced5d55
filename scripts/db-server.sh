# A private MariaDB server for the tests and benchmarks; source this file, then
#   db_server_start <folder>   # data folder made afresh there; exports VYDB_TEST_*
#   db_server_stop             # stops it by its pid (db_server_start also traps EXIT)
# It listens on 127.0.0.1 only, on the first free port from 23306, with a root user
# and a test user with a password, and a database "vydb_test".

db_server_pid=""

db_server_stop() {
  if [ -n "$db_server_pid" ] && kill -0 "$db_server_pid" 2>/dev/null; then
    kill "$db_server_pid"
    wait "$db_server_pid" 2>/dev/null || true
  fi
  db_server_pid=""
}

db_server_port_free() {
  ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

db_server_start() {
  local folder=$1 port tries
  rm -rf "$folder"
  mkdir -p "$folder/tmp"
  folder=$(cd "$folder" && pwd)
  local user_option=()
  [ "$(id -u)" -eq 0 ] && user_option=(--user=root)
  # Temporary tables in a folder of its own: servers made at once elsewhere name theirs alike.
  mariadb-install-db --no-defaults --auth-root-authentication-method=normal --datadir="$folder/data" \
    --tmpdir="$folder/tmp" "${user_option[@]}" --skip-test-db >"$folder/install.log" 2>&1 || {
    cat "$folder/install.log" >&2
    echo "db-server: mariadb-install-db failed" >&2
    return 1
  }
  trap db_server_stop EXIT
  port=23306
  for tries in $(seq 1 20); do
    while ! db_server_port_free "$port"; do port=$((port + 1)); done
    mariadbd --no-defaults "${user_option[@]}" --datadir="$folder/data" --tmpdir="$folder/tmp" \
      --socket="$folder/mysqld.sock" --pid-file="$folder/mysqld.pid" --bind-address=127.0.0.1 --port="$port" \
      --max-allowed-packet=64M --log-error="$folder/error.log" &
    db_server_pid=$!
    local waited
    for waited in $(seq 1 300); do
      kill -0 "$db_server_pid" 2>/dev/null || break
      # Asked on its own socket: another server may have taken the port meanwhile, and this
      # one then ends instead of answering.
      mariadb-admin --no-defaults --socket="$folder/mysqld.sock" --user=root ping >/dev/null 2>&1 && break
      sleep 0.1
    done
    if kill -0 "$db_server_pid" 2>/dev/null; then break; fi
    wait "$db_server_pid" 2>/dev/null || true
    db_server_pid=""
    port=$((port + 1))  # another server took the port first
  done
  if [ -z "$db_server_pid" ]; then
    cat "$folder/error.log" >&2
    echo "db-server: mariadbd did not start" >&2
    return 1
  fi
  mariadb --no-defaults --socket="$folder/mysqld.sock" --user=root <<'SQL' || return 1
CREATE DATABASE vydb_test;
CREATE USER 'vytest'@'localhost' IDENTIFIED BY 'vy-test-secret';
CREATE USER 'vytest'@'127.0.0.1' IDENTIFIED BY 'vy-test-secret';
GRANT ALL PRIVILEGES ON *.* TO 'vytest'@'localhost' WITH GRANT OPTION;
GRANT ALL PRIVILEGES ON *.* TO 'vytest'@'127.0.0.1' WITH GRANT OPTION;
SQL
  export VYDB_TEST_HOST=127.0.0.1 VYDB_TEST_PORT=$port VYDB_TEST_USER=vytest
  export VYDB_TEST_PASSWORD=vy-test-secret VYDB_TEST_DATABASE=vydb_test
  echo "db-server: mariadbd $db_server_pid on 127.0.0.1:$port"
}
