#!/usr/bin/env bash
# Installs what is missing, builds the Release application and starts it. With
# no display, it starts it on a virtual one, saves a screenshot and ends it.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build/release --parallel "$(nproc)" --target qenConverter

app="$root/build/release/qenConverter"

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    exec "$app"
fi

shot="$root/build/qenConverter-screenshot.png"
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" bash -c '
    "$1" & pid=$!
    for _ in $(seq 100); do
        xdotool search --onlyvisible --name "^qenConverter$" >/dev/null 2>&1 && break
        sleep 0.1
    done
    sleep 1
    import -window root "$2"
    kill $pid; wait $pid 2>/dev/null || true
' _ "$app" "$shot"
echo "No display: the application started on a virtual display; screenshot saved to $shot"
