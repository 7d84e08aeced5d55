#!/usr/bin/env bash
# Fuzzes the studio's .ui reading, editing and writing with libFuzzer for a bounded time (default 60 s);
# fails on a crash, a sanitizer report, a leak or a hang. Positions wrap (-fwrapv) as in the CMake build,
# where GCC's sanitizer does not count a wrapped sum as an overflow; clang's would.
#   scripts/fuzz-ui.sh [seconds] [build folder]
# The sample documents seed the corpus whole, so inputs may be larger than the largest of them.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${2:-build-fuzz-ui}
mkdir -p "$out/corpus"
cp samples/studio/*.ui samples/studio/demo/forms/*.ui "$out/corpus/"
export FUZZ_MAX_LEN=32768
exec scripts/fuzz-target.sh ui_fuzz "${1:-60}" "$out" \
  tests/studio/model/ui_fuzz.dict tests/studio/model/ui_fuzz_seeds \
  -fwrapv -fno-sanitize=signed-integer-overflow \
  common/*.cpp platform/*.cpp studio/model/*.cpp tests/studio/model/ui_fuzz.cpp
