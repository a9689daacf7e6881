#!/usr/bin/env bash
# Starts the application; without a display, says how to run it instead.
set -u
exe=$1
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: start TREVALON on a desktop, or without one with: xvfb-run -a $exe"
  exit 0
fi
cd "$(dirname "$0")/.." && exec "$exe"
