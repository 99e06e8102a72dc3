#!/usr/bin/env bash
# A folder of 10,000 small files dragged onto the real window: the window keeps
# answering the pointer while the folder is walked and the files are read, every
# file is listed, and the batch writes into the folder's own name.
source "$(dirname "$0")/lib.sh"

start_session

in="$WORK/Aufnahmen 2024"
out="$WORK/out"
mkdir -p "$in" "$out"
sox -n -r 8000 -c 1 -b 16 "$WORK/clip.wav" synth 0.01 sine 440
/usr/bin/python3 - "$WORK/clip.wav" "$in" <<'EOF'
import shutil, sys
for i in range(1, 10001):
    shutil.copyfile (sys.argv[1], f"{sys.argv[2]}/clip {i}.WAV")
EOF

# The reading ring at the left of the control bar shows while files are walked and read.
ring_shows() { [ "$(brightest 3 113 24 24)" -gt 50 ]; }

# One file listed first makes "Convert" green. From the drop of the folder on,
# the pointer goes on and off it (its green lightens under the pointer) while
# the folder is walked and read, and each answer is timed. (During the drag the
# drop overlay covers the button.)
drop "$WORK/clip.wav"
wait_for "the first file" 'capture first >/dev/null && [ "$(table_rows)" -eq 1 ] && ! ring_shows' 30
start=$(date +%s%N)
drop "$in"
"$QEN_TEST_TOOLS/hover_latency" -w "$WORK/read" "$win" 200 50 355 125 316 116 >"$WORK/latency.out" &
latency_pid=$!
BACKGROUND_PIDS+=("$latency_pid")
wait_for "the reading to finish" 'capture reading >/dev/null && [ "$(table_rows)" -eq 19 ] && ! ring_shows' 300
read_ms=$(( ($(date +%s%N) - start) / 1000000 ))
touch "$WORK/read"
wait "$latency_pid" || fail "the window stopped answering: $(cat "$WORK/latency.out")"
echo "walked and read within $read_ms ms of the drop (screenshots apart); pointer: $(cat "$WORK/latency.out")"
# Answers all through the reading: twenty, or one per 50 ms where the machine
# reads the folder faster than that (half a second has been seen).
least=$(( read_ms / 50 < 20 ? read_ms / 50 : 20 ))
[ "$(awk '{ print $2 }' "$WORK/latency.out")" -ge "$least" ] || fail "too few answers measured: $(cat "$WORK/latency.out")"
longest=$(awk '{ print int ($4) }' "$WORK/latency.out")
[ "$longest" -lt 300 ] || fail "the window took $longest ms to answer the pointer"

# Every file is listed, in natural order: the batch counts them all. It writes
# into the folder's own name; it is cancelled after its first files.
capture listed
[ "$(table_rows)" -eq 19 ] || fail "the table shows $(table_rows) rows"
expect_row 0 "clip.wav" WAV 0.0s 16 8k
expect_row 1 "clip 1.WAV" WAV 0.0s 16 8k
expect_row 2 "clip 2.WAV" WAV 0.0s 16 8k
click_convert
choose_folder "$out"
wait_for "the overlay to count 10001 files" 'capture converting >/dev/null && reads_like "^Converting[0-9]+/10001$" 60 258 280 24' 30
xdotool mousemove --window "$win" 200 342 sleep 0.2
click 1
wait_for "the overlay to hide after cancelling" 'capture cancelled >/dev/null && is_white 390 107' 20
[ -s "$out/Aufnahmen 2024/clip 1.wav" ] || fail "no output in the folder's own name: $(ls -R "$out" | head)"
[ -s "$out/clip.wav" ] || fail "no output of the loose file"

kill -0 "$APP_PID" || fail "the application ended"
echo "folder drop test passed"
