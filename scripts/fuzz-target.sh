#!/usr/bin/env bash
# Builds one libFuzzer target and runs it for a bounded time; a non-zero exit (crash, sanitizer
# report, leak, timeout) fails the script. The fuzz-*.sh scripts name what goes in.
#   scripts/fuzz-target.sh <name> <seconds> <build folder> <dictionary> <seeds> [-I<folder>|-f<flag>|-l<library>...] <source>...
# A dictionary or seeds folder of "-" means none. FUZZ_MAX_LEN sets the largest input (4096).
# Built with clang apart from the CMake tree: clang has no -fexec-charset=CP936, so the
# Chinese messages stay UTF-8 here, which no crash depends on. CXX_FUZZ names another
# compiler; without it Debian's clang 14 and its libFuzzer are installed when missing.
set -euo pipefail
cd "$(dirname "$0")/.."
name=$1 seconds=$2 out=$3 dict=$4 seeds=$5
shift 5
if [ -z "${CXX_FUZZ:-}" ]; then
  scripts/install-deps.sh clang-14 libclang-rt-14-dev >/dev/null
fi
cxx=${CXX_FUZZ:-clang++-14}
mkdir -p "$out/obj" "$out/corpus"

flags=(-std=c++20 -g -O1 -I.)
extra=()
libraries=()
while [[ ${1-} == -I* || ${1-} == -f* || ${1-} == -l* ]]; do
  if [[ $1 == -l* ]]; then libraries+=("$1"); else extra+=("$1"); fi
  shift
done
# The extra flags come last, so they can also narrow the sanitizers.
flags+=(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer
        ${extra[@]+"${extra[@]}"})
objects=()
for src in "$@"; do
  obj="$out/obj/$(echo "$src" | tr '/' '_').o"
  if [[ ! -f "$obj" || "$src" -nt "$obj" || -n "$(find common platform script studio http libs tests/script -name '*.h' -newer "$obj" -print -quit)" ]]; then
    "$cxx" "${flags[@]}" -c "$src" -o "$obj"
  fi
  objects+=("$obj")
done
"$cxx" -fsanitize=fuzzer,address,undefined "${objects[@]}" -o "$out/$name" -lpthread -ldl \
  ${libraries[@]+"${libraries[@]}"}

options=(-max_total_time="$seconds" -timeout=10 -max_len="${FUZZ_MAX_LEN:-4096}" -print_final_stats=1 -artifact_prefix="$out/")
[[ $dict == - ]] || options+=(-dict="$dict")
folders=("$out/corpus")
[[ $seeds == - ]] || folders+=("$seeds")
"$out/$name" "${options[@]}" "${folders[@]}"
