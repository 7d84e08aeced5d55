#!/usr/bin/env bash
# Fuzzes the compiler's lexer, parser and code generator with libFuzzer for a bounded time (default 60 s);
# fails on a crash, a sanitizer report, a leak or a hang.
#   scripts/fuzz-compiler.sh [seconds] [build folder]
# Built with clang apart from the CMake tree: clang has no -fexec-charset=CP936, so the
# Chinese messages stay UTF-8 here, which no crash depends on.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
out=${2:-build-fuzz-compiler}
cxx=${CXX_FUZZ:-clang++-14}
mkdir -p "$out/obj" "$out/corpus"

flags=(-std=c++20 -g -O1 -I. -Itests/script/compiler -fsanitize=fuzzer-no-link,address,undefined
       -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
objects=()
for src in common/*.cpp platform/*.cpp script/runtime/*.cpp script/compiler/*.cpp \
           tests/script/compiler/compiler_dump.cpp tests/script/compiler/compiler_fuzz.cpp; do
  obj="$out/obj/$(echo "$src" | tr '/' '_').o"
  if [[ ! -f "$obj" || "$src" -nt "$obj" || -n "$(find common platform script -name '*.h' -newer "$obj" -print -quit)" ]]; then
    "$cxx" "${flags[@]}" -c "$src" -o "$obj"
  fi
  objects+=("$obj")
done
"$cxx" -fsanitize=fuzzer,address,undefined "${objects[@]}" -o "$out/compiler_fuzz" -lpthread -ldl

# A non-zero exit (crash, sanitizer report, leak, timeout) fails the script.
"$out/compiler_fuzz" -max_total_time="$seconds" -timeout=10 -max_len=4096 -print_final_stats=1 \
  -dict=tests/script/compiler/compiler_fuzz.dict -artifact_prefix="$out/" \
  "$out/corpus" tests/script/compiler/fuzz_seeds
