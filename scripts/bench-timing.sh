# Timing for the benchmark scripts; source it after setting runs.

# Median wall time in milliseconds of runs whole-process runs.
median_ms() {
  local command=$1
  if command -v hyperfine >/dev/null 2>&1; then
    local json
    json=$(mktemp)
    hyperfine --style none --warmup 1 --runs "$runs" --export-json "$json" "$command" >/dev/null 2>&1
    python3 -c 'import json,sys; print(round(json.load(open(sys.argv[1]))["results"][0]["median"]*1000))' "$json"
    rm -f "$json"
    return
  fi
  local times=() start end
  $command >/dev/null  # warm-up
  for ((r = 0; r < runs; r++)); do
    start=$(date +%s%N)
    $command >/dev/null
    end=$(date +%s%N)
    times+=($(((end - start) / 1000000)))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END { print (NR % 2) ? t[(NR + 1) / 2] : int((t[NR / 2] + t[NR / 2 + 1]) / 2) }'
}
