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

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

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
