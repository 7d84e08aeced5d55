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
source scripts/bench-revision.sh
bench_tree "$revision"

source scripts/db-server.sh
db_server_start build-restarts-db >/dev/null
echo "vyas of ${revision:-this tree}; load average before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
CLUSTER_MEASURE=1 bash tests/e2e/cluster_e2e.sh "$tree/bin/vyas" | grep '^cluster:'
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
