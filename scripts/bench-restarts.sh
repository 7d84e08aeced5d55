#!/usr/bin/env bash
# What a graceful stop costs the users of a cluster: the cluster test's restarts (two vyas
# nodes behind the sample nginx with TLS, set up by the guide's steps, 40 SIGTERM restarts
# taking turns under 100 users posting notes on kept-alive connections), their POSTs counted
# by the status nginx answered, "error" for a connection that failed without an answer.
# With a revision, that revision's vyas serves instead, under this tree's sample and guide
# (settings it does not know it ignores), so a stop from before a change can be measured
# against the one after it. Runs a private MariaDB; needs nginx, curl and openssl.
#   scripts/bench-restarts.sh [revision]
set -euo pipefail
cd "$(dirname "$0")/.."
revision=${1:-}

scripts/install-deps.sh nginx-light mariadb-server mariadb-client curl openssl >/dev/null
tree=build-release
options=(-DCMAKE_BUILD_TYPE=Release -DVY_BUILD_TESTS=OFF)
command -v ccache >/dev/null && options+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
if [ -n "$revision" ]; then
  commit=$(git rev-parse --verify "$revision^{commit}")
  source_folder=build-restarts-source
  rm -rf "$source_folder"
  mkdir -p "$source_folder"
  git archive "$commit" | tar -x -C "$source_folder"
  tree=$PWD/build-restarts-${commit:0:12}
  (cd "$source_folder" && scripts/build.sh "$tree" "${options[@]}" >/dev/null)
  rm -rf "$source_folder"
else
  scripts/build.sh "$tree" "${options[@]}" >/dev/null
fi

source scripts/db-server.sh
db_server_start build-restarts-db >/dev/null
echo "vyas of ${revision:-this tree}; load average before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
CLUSTER_MEASURE=1 bash tests/e2e/cluster_e2e.sh "$tree/bin/vyas" | grep '^cluster:'
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
