#!/usr/bin/env bash
# Runs every fuzz target for a time budget, side by side, each on its seed
# corpus (fuzz/corpus/TARGET) plus what earlier runs found (BUILD/corpus).
# Findings go to BUILD/findings/TARGET; exits non-zero when there are any.
# fuzz/run.sh BUILD SECONDS
set -uo pipefail
build=${1:-build-fuzz}
seconds=${2:-60}
cd "$(dirname "$0")/.."
targets=(read_record numbers shift_jis edit_session journal recipe loaded_rows correction_record)
for t in "${targets[@]}"; do
  mkdir -p "$build/corpus/$t" "$build/findings/$t"
  "$build/${t}_fuzz" -max_total_time="$seconds" -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build/findings/$t/" \
    "$build/corpus/$t" "fuzz/corpus/$t" > "$build/$t.log" 2>&1 &
done
wait
status=0
for t in "${targets[@]}"; do
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/$t.log" | grep -o '[0-9]*$')
  found=$(find "$build/findings/$t" -type f | wc -l)
  echo "fuzz $t: ${runs:-?} executions in ${seconds} s, $found findings"
  if [ "$found" -gt 0 ] || [ -z "$runs" ]; then
    status=1
    grep -m1 -A12 -E 'ERROR|property failed|runtime error' "$build/$t.log" || tail -20 "$build/$t.log"
  fi
done
exit $status
