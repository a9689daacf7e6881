#!/usr/bin/env bash
# The help page's pictures, taken anew from the screenshot tool (offscreen).
set -euo pipefail
cd "$(dirname "$0")/.."
shots=$(mktemp -d)
trap 'rm -rf "$shots"' EXIT
bash scripts/screenshots.sh "$shots" "" 1366x768 >/dev/null 2>&1
mkdir -p help/images
cp "$shots/main-5-picked.png" help/images/main.png
cp "$shots/datalist-3-corrected.png" help/images/datalist.png
cp "$shots/spikes.png" help/images/spikes.png
cp "$shots/history.png" help/images/history.png
cp "$shots/check.png" help/images/check.png
ls -l help/images
