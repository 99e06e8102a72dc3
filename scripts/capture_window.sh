#!/usr/bin/env bash
# Starts the built window on a virtual display of its own, holding the given
# files, waits until its table has read every one (or, without files, until
# its hint shows), saves the window as a PNG and ends it.
#   scripts/capture_window.sh BUILD_DIR PNG [FILE...]
# Files are given as absolute paths; the window lists one row per file.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
png=$(realpath -m "$2")
shift 2

# The desktop tests' helpers: the display, the window, its captures (kept
# in a folder of this run's own).
QEN_SCREENSHOTS=$(mktemp -d)
source "$root/tests/desktop/lib.sh" "$build/qenConverter"
trap 'cleanup; rm -rf "$QEN_SCREENSHOTS"' EXIT

# Rows show their bit depth once read (a dash when unreadable), nothing before.
every_row_read()
{
    local row
    for ((row = 0; row < $1; row++)); do
        [ "$(brightest 310 $(( $(row_top $row) + 3 )) 40 16)" -gt 200 ] || return 1
    done
}

# Without a window manager the window is 600 high, its hint at a known place.
NO_WM=1 start_display
start_app "$@"
# The pointer starts at the screen's centre, over the window: a tooltip would show.
xdotool mousemove 0 0

if [ $# -eq 0 ]; then
    wait_for "the hint" 'capture window > /dev/null && ! hint_gone 600'
else
    wait_for "the table to read the files" "capture window > /dev/null && every_row_read $#" 60
fi

cp "$CAPTURE" "$png"
