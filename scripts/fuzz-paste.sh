#!/usr/bin/env bash
# Fuzzes pasting controls from clipboard text (damaged or foreign text included) with libFuzzer
# for a bounded time (default 60 s); fails on a crash, a sanitizer report, a leak or a hang.
#   scripts/fuzz-paste.sh [seconds] [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
exec scripts/fuzz-target.sh paste_fuzz "${1:-60}" "${2:-build-fuzz-paste}" \
  tests/studio/design/paste_fuzz.dict tests/studio/design/paste_fuzz_seeds \
  -fwrapv -fno-sanitize=signed-integer-overflow \
  common/*.cpp platform/*.cpp studio/model/*.cpp studio/design/controls_clipboard.cpp \
  tests/studio/design/paste_fuzz.cpp
