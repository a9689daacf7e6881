#!/usr/bin/env bash
# Runs every benchmark on generated large records (kept in bench/data/).
set -euo pipefail
build=${1:-build}
cd "$(dirname "$0")/.."
mkdir -p bench/data
echo "== $build/bench/record_bench bench/data/big-100x1M.csv"
"$build/bench/record_bench" bench/data/big-100x1M.csv
echo
echo "== $build/bench/numbers_bench"
"$build/bench/numbers_bench"
echo
echo "== $build/bench/graph_bench"
"$build/bench/graph_bench" 2>&1 | grep -v XDG_RUNTIME
echo
echo "== $build/bench/window_bench bench/data/big-100x1M.csv"
QT_QPA_PLATFORM=offscreen "$build/bench/window_bench" bench/data/big-100x1M.csv 2>&1 | grep -v XDG_RUNTIME
