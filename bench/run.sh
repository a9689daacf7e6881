#!/usr/bin/env bash
# Runs every benchmark on generated large records (kept in bench/data/).
set -euo pipefail
build=${1:-build}
cd "$(dirname "$0")/.."
mkdir -p bench/data
[ -f bench/data/big-100x1M.csv ] || "$build/bench/trevalon_gen" bench/data/big-100x1M.csv 100 1000000
[ -f bench/data/big-10x1M.csv ] || "$build/bench/trevalon_gen" bench/data/big-10x1M.csv 10 1000000
[ -f bench/data/save-100x315k.csv ] || "$build/bench/trevalon_gen" bench/data/save-100x315k.csv 100 315000
echo "== $build/bench/record_bench bench/data/big-100x1M.csv"
"$build/bench/record_bench" bench/data/big-100x1M.csv
echo
echo "== $build/bench/record_bench read bench/data/big-10x1M.csv 21"
"$build/bench/record_bench" read bench/data/big-10x1M.csv 21
echo
echo "== $build/bench/record_bench hostile bench/data/hostile"
"$build/bench/record_bench" hostile bench/data/hostile
echo
echo "== $build/bench/record_bench kill bench/data/save-100x315k.csv 20"
"$build/bench/record_bench" kill bench/data/save-100x315k.csv 20

echo
echo "== $build/bench/numbers_bench"
"$build/bench/numbers_bench"
echo
echo "== $build/bench/graph_bench"
"$build/bench/graph_bench" 2>&1 | grep -v XDG_RUNTIME
echo
echo "== $build/bench/window_bench bench/data/big-100x1M.csv"
QT_QPA_PLATFORM=offscreen "$build/bench/window_bench" bench/data/big-100x1M.csv 2>&1 | grep -v XDG_RUNTIME
echo
echo "== $build/bench/examine_bench bench/data/big-100x1M.csv"
QT_QPA_PLATFORM=offscreen "$build/bench/examine_bench" bench/data/big-100x1M.csv 2>&1 | grep -v "XDG_RUNTIME\|QStandardPaths\|support raise"
echo
echo "== $build/bench/spike_bench"
"$build/bench/spike_bench"
echo
echo "== $build/bench/spike_window_bench"
QT_QPA_PLATFORM=offscreen "$build/bench/spike_window_bench" 2>&1 | grep -v "XDG_RUNTIME\|QStandardPaths\|support raise"
echo
echo "== $build/bench/history_bench bench/data/big-100x1M.csv"
QT_QPA_PLATFORM=offscreen "$build/bench/history_bench" bench/data/big-100x1M.csv 2>&1 | grep -v "XDG_RUNTIME\|QStandardPaths\|support raise"
echo
echo "== $build/bench/journal_bench bench/data/big-100x1M.csv"
"$build/bench/journal_bench" bench/data/big-100x1M.csv
echo
echo "== $build/bench/handin_bench bench/data/big-100x1M.csv"
QT_QPA_PLATFORM=offscreen "$build/bench/handin_bench" bench/data/big-100x1M.csv 2>&1 | grep -v "XDG_RUNTIME\|QStandardPaths"
echo
echo "== $build/bench/check_bench bench/data/check-100x1M.csv"
"$build/bench/check_bench" bench/data/check-100x1M.csv
echo
echo "== $build/bench/marks_bench bench/data/big-100x1M.csv"
"$build/bench/marks_bench" bench/data/big-100x1M.csv
echo
echo "== $build/bench/marks_window_bench bench/data/big-100x1M.csv"
QT_QPA_PLATFORM=offscreen "$build/bench/marks_window_bench" bench/data/big-100x1M.csv 2>&1 | grep -v "XDG_RUNTIME\|QStandardPaths\|support raise"
