#!/usr/bin/env bash
# Renders every window and the chart control offscreen to PNGs in shots/
# (no display needed): scripts/screenshots.sh [OUTDIR]
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-shots}
make -s build >/dev/null
export QT_QPA_PLATFORM=offscreen
build/tests/screenshots "$out" samples/sample-12ch.csv
build/tests/graph_demo "$out"
ls "$out"
