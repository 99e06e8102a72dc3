#!/usr/bin/env bash
# A damaged source is seen: a FLAC whose middle frame is damaged fails, leaves
# no output and stays listed in red with the reason and the time in its
# tooltip, while the intact file beside it converts.
source "$(dirname "$0")/lib.sh"

in="$WORK/Aufnahmen"
out="$WORK/Ausgabe"
mkdir -p "$in" "$out"

sox -n -r 44100 -c 2 -b 16 "$in/noise.wav" synth 10 whitenoise vol 0.5
flac -s -o "$in/damaged take.flac" "$in/noise.wav"
size=$(stat -c %s "$in/damaged take.flac")
head -c 200 /dev/zero | tr '\0' 'U' | dd of="$in/damaged take.flac" bs=1 seek=$(( size / 2 )) conv=notrunc status=none
! flac -s -t "$in/damaged take.flac" 2>/dev/null || fail "the damage went unnoticed by flac"
sox -n -r 44100 -c 2 -b 16 "$in/good take.wav" synth 2 sine 440

start_session
drop "$in/damaged take.flac" "$in/good take.wav"
wait_for "both files listed" 'capture listed >/dev/null && [ "$(table_rows)" -eq 2 ]'
click_convert
choose_folder "$out"
wait_for_batch damaged-converted
[ "$(table_rows)" -eq 1 ] || fail "the table lists $(table_rows) files after the batch"
row_failed 0 || fail "the damaged take's row does not stand out"
expect_tooltip 0 "read past [0-9]:[0-9]{2}.*damaged FLAC" damaged-tooltip
[ "$(ls -A "$out")" = "good take.wav" ] || fail "outputs: $(ls -A "$out")"

kill -0 "$APP_PID" || fail "the application ended"
echo "damaged source test passed"
