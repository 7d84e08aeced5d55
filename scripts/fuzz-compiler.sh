#!/usr/bin/env bash
# Fuzzes the compiler's lexer, parser and code generator with libFuzzer for a bounded time (default 60 s);
# fails on a crash, a sanitizer report, a leak or a hang.
#   scripts/fuzz-compiler.sh [seconds] [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
exec scripts/fuzz-target.sh compiler_fuzz "${1:-60}" "${2:-build-fuzz-compiler}" \
  tests/script/compiler/compiler_fuzz.dict tests/script/compiler/fuzz_seeds -Itests/script/compiler \
  common/*.cpp platform/*.cpp script/runtime/*.cpp script/compiler/*.cpp \
  tests/script/compiler/compiler_dump.cpp tests/script/compiler/compiler_fuzz.cpp
