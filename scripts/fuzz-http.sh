#!/usr/bin/env bash
# Fuzzes request parsing and answering with libFuzzer for a bounded time (default 60 s);
# fails on a crash, a sanitizer report, a leak or a hang. Inputs go up to 1 MiB, and each
# must frame alike whole, in random pieces and byte by byte.
#   scripts/fuzz-http.sh [seconds] [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
FUZZ_MAX_LEN=${FUZZ_MAX_LEN:-1048576} exec scripts/fuzz-target.sh request_fuzz "${1:-60}" "${2:-build-fuzz-http}" \
  tests/http/request_fuzz.dict tests/http/request_fuzz_seeds \
  common/*.cpp platform/*.cpp http/*.cpp tests/http/request_fuzz.cpp
