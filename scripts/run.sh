#!/usr/bin/env bash
# Installs what is missing, builds the Release programs (the window, qenconvert
# and the decoding helper) and starts the window. With no display, it starts it
# on a virtual one, saves a screenshot and ends it.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/build_release.sh qenConverter qenconvert qen-decoder

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    exec build/release/qenConverter
fi

shot="$root/build/qenConverter-screenshot.png"
scripts/capture_window.sh build/release "$shot"
echo "No display: the application started on a virtual display; screenshot saved to $shot"
