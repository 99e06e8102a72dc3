#!/usr/bin/env bash
# "Convert" opens the native folder chooser titled "Save files to"; cancelling
# it changes nothing, choosing a folder starts the batch. The chooser moves the
# process's working folder; the application puts it back.
source "$(dirname "$0")/lib.sh"

start_session
out="$WORK/out ä"
mkdir -p "$out"

working_folder() { readlink "/proc/$APP_PID/cwd"; }

# With an empty list the chooser still opens; cancelling it leaves all as it was.
click_convert
screenshot chooser-open
cancel_folder_chooser
sleep 0.5
capture after-cancel
is_white 390 107 || fail "an overlay shows after cancelling"
[ "$(working_folder)" = "$WORK" ] || fail "working folder moved to $(working_folder)"

# Choosing a folder starts a batch of nothing, which ends at once.
click_convert
choose_folder "$out"
sleep 0.5
capture after-choosing
is_white 390 107 || fail "the overlay stays after an empty batch"
[ "$(working_folder)" = "$WORK" ] || fail "working folder moved to $(working_folder)"
[ -z "$(ls -A "$out")" ] || fail "an empty batch wrote files"

kill -0 "$APP_PID" || fail "the application ended"
echo "conversion start test passed"
