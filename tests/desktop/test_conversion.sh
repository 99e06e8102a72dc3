#!/usr/bin/env bash
# A batch in the real window: files dropped from outside fill the table,
# Ctrl+Return (which stands for "Convert") and a chosen folder start the
# batch, the overlay shows the batch's progress, a drop meanwhile is refused,
# and every file comes out, the window then as empty as at its start, with the
# hint to drop files.
source "$(dirname "$0")/lib.sh"

DRAG="$QEN_TEST_TOOLS/xdnd_drag"

start_session

in="$WORK/in – é"
out="$WORK/out ä"
mkdir -p "$in" "$out"

# Twelve 20-second takes make a batch of a few seconds.
for i in $(seq -w 1 12); do
    sox -n -r 44100 -c 2 -b 16 "$in/take $i – ü.wav" synth 20 sine $((200 + 10 * 10#$i))
done
sox -n -r 48000 -c 1 -b 24 "$in/mono take.aiff" synth 5 sine 330
sox -n -r 96000 -c 2 -b 24 "$in/hi res.flac" synth 5 sine 550
sox -n -r 44100 -c 2 -b 16 "$WORK/late.wav" synth 1 sine 440

"$DRAG" "$win" 200 300 "$in"/* >/dev/null || fail "the drop"
sleep 1
capture table-filled
[ "$(brightest 0 172 160 18)" -gt 200 ] || fail "no files in the table"

press_convert
choose_folder "$out"
sleep 1
capture converting
# The veil darkens the header line; the grey box and the red button are up.
pixel 390 107 | awk '{ exit !($1 < 40) }' || fail "no veil while converting: $(pixel 390 107)"
[ "$(pixel 60 300)" = "34 34 34" ] || fail "no box while converting: $(pixel 60 300)"
pixel 155 330 | awk '{ exit !($1 > 120 && $2 < 40) }' || fail "no cancel button while converting"

# A drop during the batch is refused: the late file never reaches the list.
"$DRAG" "$win" 200 300 "$WORK/late.wav" >/dev/null || fail "the drop during the batch"

wait_for "the batch to end" 'capture after-batch >/dev/null && is_white 390 107' 120
capture after-batch
[ "$(brightest 0 172 160 18)" -lt 100 ] || fail "the table still lists files after the batch"
hint_shows 600 || fail "the hint does not show after a batch that converted every file"

[ "$(ls "$out" | wc -l)" -eq 14 ] || fail "$(ls "$out" | wc -l) outputs, expected 14: $(ls "$out")"
for i in $(seq -w 1 12); do
    [ -s "$out/take $i – ü.wav" ] || fail "no output for take $i"
done
[ "$(soxi -c "$out/take 07 – ü.wav")" = 2 ] || fail "take 07 is not stereo"
[ "$(soxi -s "$out/take 07 – ü.wav")" = 882000 ] || fail "take 07 lost frames"
[ "$(soxi -c "$out/mono take.wav")" = 2 ] || fail "the mono take is not stereo"
[ "$(soxi -r "$out/hi res.wav")" = 96000 ] || fail "the 96 kHz take changed its rate"
[ ! -e "$out/late.wav" ] || fail "the file dropped during the batch was converted"

kill -0 "$APP_PID" || fail "the application ended"
echo "conversion test passed"
