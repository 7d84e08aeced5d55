#!/usr/bin/env bash
# Fuzzes the compiled-image loader with libFuzzer for a bounded time (default 60 s);
# fails on a crash, a sanitizer report, a leak, a hang or a save/load mismatch.
#   scripts/fuzz-module.sh [seconds] [build folder]
# Built with clang apart from the CMake tree: clang has no -fexec-charset=CP936, so the
# Chinese messages stay UTF-8 here, which no crash depends on.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
out=${2:-build-fuzz-module}
cxx=${CXX_FUZZ:-clang++-14}
mkdir -p "$out/obj" "$out/corpus"

flags=(-std=c++20 -g -O1 -I. -fsanitize=fuzzer-no-link,address,undefined
       -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
objects=()
for src in common/*.cpp platform/*.cpp script/runtime/*.cpp tests/script/runtime/module_fuzz.cpp; do
  obj="$out/obj/$(echo "$src" | tr '/' '_').o"
  if [[ ! -f "$obj" || "$src" -nt "$obj" || -n "$(find common platform script -name '*.h' -newer "$obj" -print -quit)" ]]; then
    "$cxx" "${flags[@]}" -c "$src" -o "$obj"
  fi
  objects+=("$obj")
done
"$cxx" -fsanitize=fuzzer,address,undefined "${objects[@]}" -o "$out/module_fuzz" -lpthread -ldl

# A non-zero exit (crash, sanitizer report, leak, timeout) fails the script.
"$out/module_fuzz" -max_total_time="$seconds" -timeout=10 -max_len=4096 -print_final_stats=1 \
  -dict=tests/script/runtime/module_fuzz.dict -artifact_prefix="$out/" \
  "$out/corpus" tests/script/runtime/module_fuzz_seeds
