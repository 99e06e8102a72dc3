#!/usr/bin/env bash
# The real window on a desktop with a window manager: size, title, resize
# limits, single instance and closing.
source "$(dirname "$0")/lib.sh"

start_display
start_app
win=$(app_window)
sleep 0.5
screenshot started

[ "$(xdotool getwindowname "$win")" = "qenConverter" ] || fail "title"
[ "$(window_size "$win")" = "400x600" ] || fail "opened at $(window_size "$win")"

# The width is fixed; the height follows within its limits.
xdotool windowsize --sync "$win" 700 700 || true
sleep 0.5
[ "$(window_size "$win")" = "400x700" ] || fail "after resizing to 700x700: $(window_size "$win")"
xdotool windowsize "$win" 300 200 || true
sleep 0.5
[ "$(window_size "$win")" = "400x400" ] || fail "after resizing to 300x200: $(window_size "$win")"

# A second launch hands over to the first and ends without a window.
second_code=0
timeout 20 "$APP" >/dev/null 2>&1 || second_code=$?
[ "$second_code" -eq 0 ] || fail "second launch ended with $second_code"
[ "$(window_count)" -eq 1 ] || fail "$(window_count) windows after a second launch"
kill -0 "$APP_PID" || fail "the first instance ended"

# Closing the window quits at once, with exit code 0.
xdotool windowactivate --sync "$win" key --clearmodifiers alt+F4
expect_exit 0
echo "window test passed"
