#!/usr/bin/env bash
# The window must open at its size every time under a window manager.
source "$(dirname "$0")/lib.sh"

start_display

for start in $(seq 30); do
    start_app
    win=$(app_window)
    sleep 0.3
    size=$(window_size "$win")
    [ "$size" = "400x600" ] || { screenshot "start-$start"; fail "start $start opened at $size"; }
    xdotool windowactivate --sync "$win" key --clearmodifiers alt+F4
    expect_exit 0
done
echo "30 starts at 400x600"
