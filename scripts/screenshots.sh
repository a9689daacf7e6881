#!/usr/bin/env bash
# Renders every window and the chart control offscreen to PNGs in shots/
# (no display needed): scripts/screenshots.sh [OUTDIR] [SCALE] [WIDTHxHEIGHT]
# SCALE: a screen scale factor (2 for a high-resolution screen; "" for 1).
# WIDTHxHEIGHT: the screen the windows open on (1366x768, say); desktop-*.png
# then show where each window opens on it.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-shots}
make -s build >/dev/null
export QT_QPA_PLATFORM=offscreen
if [ -n "${2:-}" ]; then export QT_SCALE_FACTOR=$2; fi
screen=()
if [ -n "${3:-}" ]; then screen=(--screen "$3"); fi
build/tests/screenshots "$out" samples/sample-12ch.csv "${screen[@]}"
build/tests/graph_demo "$out"
ls "$out"
