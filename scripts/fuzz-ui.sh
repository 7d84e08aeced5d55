#!/usr/bin/env bash
# Fuzzes the studio's .ui reading, editing and writing with libFuzzer for a bounded time (default 60 s);
# fails on a crash, a sanitizer report, a leak or a hang. Positions wrap (-fwrapv) as in the CMake build,
# where GCC's sanitizer does not count a wrapped sum as an overflow; clang's would.
#   scripts/fuzz-ui.sh [seconds] [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
exec scripts/fuzz-target.sh ui_fuzz "${1:-60}" "${2:-build-fuzz-ui}" \
  tests/studio/model/ui_fuzz.dict tests/studio/model/ui_fuzz_seeds \
  -fwrapv -fno-sanitize=signed-integer-overflow \
  common/*.cpp platform/*.cpp studio/model/*.cpp tests/studio/model/ui_fuzz.cpp
