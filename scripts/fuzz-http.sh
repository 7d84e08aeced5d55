#!/usr/bin/env bash
# Fuzzes request parsing and answering with libFuzzer for a bounded time (default 60 s);
# fails on a crash, a sanitizer report, a leak or a hang.
#   scripts/fuzz-http.sh [seconds] [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
exec scripts/fuzz-target.sh request_fuzz "${1:-60}" "${2:-build-fuzz-http}" \
  tests/http/request_fuzz.dict tests/http/request_fuzz_seeds \
  common/*.cpp platform/*.cpp http/*.cpp tests/http/request_fuzz.cpp
