#!/usr/bin/env bash
# Fuzzes the compiled-image loader with libFuzzer for a bounded time (default 60 s);
# fails on a crash, a sanitizer report, a leak, a hang or a save/load mismatch.
#   scripts/fuzz-module.sh [seconds] [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
exec scripts/fuzz-target.sh module_fuzz "${1:-60}" "${2:-build-fuzz-module}" \
  tests/script/runtime/module_fuzz.dict tests/script/runtime/module_fuzz_seeds \
  common/*.cpp platform/*.cpp script/runtime/*.cpp tests/script/runtime/module_fuzz.cpp
