#!/usr/bin/env bash
# Fuzzes the studio's table editing (merges, row and column commands, edge moves, short rows) with
# libFuzzer for a bounded time (default 60 s); fails on a crash, a sanitizer report, a leak or a hang.
#   scripts/fuzz-table.sh [seconds] [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
exec scripts/fuzz-target.sh table_fuzz "${1:-60}" "${2:-build-fuzz-table}" \
  tests/studio/model/table_fuzz.dict tests/studio/model/table_fuzz_seeds \
  -fwrapv -fno-sanitize=signed-integer-overflow \
  common/*.cpp platform/*.cpp studio/model/*.cpp tests/studio/model/table_fuzz.cpp
