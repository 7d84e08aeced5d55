#!/usr/bin/env bash
# Fuzzes the executable form against the plain tree with libFuzzer for a bounded time (default 60 s):
# the input steers the page generator, and every generated page must give the same output, result,
# error text and image bytes on both forms. Fails on a disagreement, a crash, a sanitizer report,
# a leak or a hang.
#   scripts/fuzz-forms.sh [seconds] [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
# Every page runs deep in the interpreter, so the allocation stacks ASan keeps are nearly all
# distinct; shallow ones keep its memory from growing without end over a long run.
export ASAN_OPTIONS=${ASAN_OPTIONS:-malloc_context_size=6}
base=()
for src in libs/base/*.cpp; do
  [[ $src == */vybase_export.cpp ]] || base+=("$src")
done
exec scripts/fuzz-target.sh forms_fuzz "${1:-60}" "${2:-build-fuzz-forms}" - - \
  -I/usr/include/jsoncpp -ljsoncpp \
  common/*.cpp platform/*.cpp script/runtime/*.cpp script/compiler/*.cpp "${base[@]}" \
  tests/script/forms/page_generator.cpp tests/script/forms/forms_check.cpp tests/script/forms/forms_fuzz.cpp
