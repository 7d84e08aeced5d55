#!/usr/bin/env bash
# Installs what is needed, builds the normal and the sanitizer trees and runs every test in both,
# with a private MariaDB server for the database tests, stopped at the end whatever the outcome.
# The studio's window tests need a display: every ctest run goes under xvfb-run, each with
# its own virtual server. VY_TEST_TSAN=1 also builds and runs the ThreadSanitizer tree.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)

scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
source scripts/db-server.sh
db_server_start build-db-server
xvfb-run -a ctest --test-dir build --output-on-failure -j"$jobs"

scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DVY_SANITIZE=ON
# An unoptimised sanitizer build takes several times the stack per script call, and the
# engine gives its calls half of the thread's stack; the golden pages expect the depth limit
# of 1000 calls to come first, as it does in the optimised trees.
(
  ulimit -s 32768
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    xvfb-run -a ctest --test-dir build-asan --output-on-failure -j"$jobs"
)

if [ "${VY_TEST_TSAN:-0}" = 1 ]; then
  scripts/build.sh build-tsan -DCMAKE_BUILD_TYPE=Debug -DVY_SANITIZE_THREAD=ON
  xvfb-run -a ctest --test-dir build-tsan --output-on-failure -j"$jobs"
fi
