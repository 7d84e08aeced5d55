# Shared by the benchmarks of servers on loopback (source it): the servers run pinned to
# server_cores and wrk to client_cores; the work folder and every server started into pids
# go when the script ends.
server_cores=0,1
client_cores=2,3

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# Installs wrk and nginx from Debian when they are missing, and each package named after a
# pattern of the program it brings ("/usr/sbin/php-fpm*" php-fpm) when nothing matches it;
# nginx_bin is nginx's program.
install_servers() {
  local missing=()
  command -v wrk >/dev/null 2>&1 || missing+=(wrk)
  command -v nginx >/dev/null 2>&1 || [ -x /usr/sbin/nginx ] || missing+=(nginx)
  while [ $# -ge 2 ]; do
    compgen -G "$1" >/dev/null || missing+=("$2")
    shift 2
  done
  [ ${#missing[@]} -gt 0 ] && scripts/install-deps.sh "${missing[@]}" >/dev/null
  nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)
}

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

# A vyas root folder in the work folder, serving its folder "site" on the port.
write_vyas_root() {  # port extension
  printf 'html\ttext/html\n' > "$work/mime_types.txt"
  cat > "$work/VYAS.cfg" <<CFG
config {
  server { port:$1 enablelog:0 }
  vd { path:$work/site files { 1:$2 } }
}
CFG
}

# The first lines of an nginx configuration that keeps everything in the folder.
nginx_config_head() {  # folder
  cat <<CFG
worker_processes 2;
pid $1/nginx.pid;
error_log $1/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  client_body_temp_path $1;
  proxy_temp_path $1;
  fastcgi_temp_path $1;
  uwsgi_temp_path $1;
  scgi_temp_path $1;
CFG
}

# PHP-FPM with a fixed pool of workers, and nginx on the port in front of it serving
# $work/site; extra lines (env[...]) go into the pool's settings, which stay private.
write_php_site() {  # port workers [pool lines...]
  local port=$1 workers=$2
  shift 2
  mkdir -p "$work/nginx" "$work/php"
  (umask 077; cat > "$work/php/fpm.conf") <<CFG
[global]
pid = $work/php/fpm.pid
error_log = $work/php/fpm.log
daemonize = no
[bench]
listen = $work/php/fpm.sock
listen.mode = 0666
pm = static
pm.max_children = $workers
CFG
  [ $# -gt 0 ] && printf '%s\n' "$@" >> "$work/php/fpm.conf"
  { nginx_config_head "$work/nginx"; cat <<CFG; } > "$work/nginx/nginx.conf"
  server {
    listen 127.0.0.1:$port;
    root $work/site;
    location ~ \.php\$ {
      include /etc/nginx/fastcgi_params;
      fastcgi_param SCRIPT_FILENAME \$document_root\$fastcgi_script_name;
      fastcgi_pass unix:$work/php/fpm.sock;
    }
  }
}
CFG
  # nginx's workers may run as another user.
  chmod a+rx "$work" "$work/nginx" "$work/php"
  chmod -R a+rX "$work/site"
}

# vyas on the root folder $work, PHP-FPM and nginx, all pinned to the server cores.
start_vyas_and_php() {  # fpm program
  taskset -c "$server_cores" build-release/bin/vyas "$work" > "$work/vyas.out" 2>&1 &
  pids+=($!)
  taskset -c "$server_cores" "$1" -R -F -y "$work/php/fpm.conf" 2>"$work/php/stderr" &
  pids+=($!)
  taskset -c "$server_cores" "$nginx_bin" -c "$work/nginx/nginx.conf" -g 'daemon off;' 2>"$work/nginx/stderr" &
  pids+=($!)
}

wait_for() {  # url
  for _ in $(seq 100); do
    curl -sf -o /dev/null "$1" && return 0
    sleep 0.1
  done
  echo "nothing answers at $1" >&2
  exit 1
}

requests_per_second() {  # url connections seconds
  taskset -c "$client_cores" wrk -t2 -c"$2" -d"${3}s" "$1" | awk '/Requests\/sec/ { print $2 }'
}
