#!/usr/bin/env bash
# A person's first minutes with the application, driven only from outside: a
# mixed set of files dragged from the desktop, the table that lists them, a row
# removed with its menu, the folder chooser cancelled, a second launch, and the
# rest converted into a new folder.
source "$(dirname "$0")/lib.sh"

start_session

in="$WORK/Aufnahmen – Übung"
out="$WORK/Ausgabe ä"
mkdir -p "$in" "$out"
sox -n -r 44100 -c 2 -b 16 "$in/take one é.wav" synth 1.5 sine 440
sox -n -r 48000 -c 1 -b 24 "$in/Straße mono.aiff" synth 2 sine 220
sox -n -r 96000 -c 2 -b 24 "$in/hi res ñ.flac" synth 1 sine 330
sox -n -r 44100 -c 1 -C 128 "$in/voice memo.mp3" synth 2.96 sine 500
sox -n -r 22050 -c 2 -C 5 "$in/ambience – 2.ogg" synth 2.5 sine 600
head -c 20000 /dev/urandom > "$in/broken take.wav"
echo "notes" > "$in/notes.txt"
sources=("$in/take one é.wav" "$in/Straße mono.aiff" "$in/hi res ñ.flac" "$in/voice memo.mp3" "$in/ambience – 2.ogg")
md5sum "$in"/* > "$WORK/sources.md5"

capture_screen start

# One drop: five types, mono and stereo, an unreadable file, an unsupported
# file and one path twice. The table lists each accepted file once, in order.
drop "${sources[@]}" "$in/broken take.wav" "$in/notes.txt" "$in/take one é.wav"
sleep 1
capture dropped
[ "$(table_rows)" -eq 6 ] || fail "the table lists $(table_rows) files, expected 6"
expect_row 0 "take one" WAV  "$(length_text "${sources[0]}")" 16 44.1k
expect_row 1 "mono.aiff" AIFF "$(length_text "${sources[1]}")" 24 48k
expect_row 2 "hi res" FLAC "$(length_text "${sources[2]}")" 24 96k
expect_row 3 "voice memo" MP3 "$(length_text "${sources[3]}")" 32 44.1k
expect_row 4 "ambience" OGG "$(length_text "${sources[4]}")" 16 22.1k
expect_row 5 "broken take" WAV - - -
capture_screen table

# The right-click menu of the FLAC row removes it; the rows below move up.
row_menu 2 Remove
capture_until removed-row '[ "$(table_rows)" -eq 5 ]' || fail "after removing a row the table lists $(table_rows) files"
expect_row 2 "voice memo" MP3 "$(length_text "${sources[3]}")" 32 44.1k
expect_row 4 "broken take" WAV - - -

# Cancelling the folder chooser changes nothing.
click_convert
screenshot chooser-open
cancel_folder_chooser
sleep 0.5
capture chooser-cancelled
is_white 390 107 || fail "an overlay shows after cancelling the chooser"
[ "$(table_rows)" -eq 5 ] || fail "the table changed after cancelling the chooser"
[ -z "$(ls -A "$out")" ] || fail "cancelling the chooser wrote files"

# A second launch while this one runs opens no second window and ends.
(cd "$WORK" && exec "$APP") >"$WORK/second.log" 2>&1 &
second=$!
BACKGROUND_PIDS+=("$second")
wait_for "the second launch to end" '! kill -0 $second 2>/dev/null' 20
sleep 0.5
[ "$(window_count)" -eq 1 ] || fail "$(window_count) windows after a second launch"
capture after-second-launch
[ "$(table_rows)" -eq 5 ] || fail "the table changed after a second launch"

# The rest goes to 24-bit AIFF; the unreadable file gives no output and stays
# listed, marked as failed.
choose_output "24 bit AIFF"
click_convert
choose_folder "$out"
wait_for_batch converted
[ "$(table_rows)" -eq 1 ] || fail "the table lists $(table_rows) files after the batch, expected the unreadable one"
row_failed 0 || fail "the unreadable file is not marked as failed"
capture_screen converted

expected=("take one é" "Straße mono" "voice memo" "ambience – 2")
[ "$(ls "$out" | wc -l)" -eq 4 ] || fail "outputs: $(ls "$out")"
for name in "${expected[@]}"; do
    output="$out/$name.aiff"
    [ "$(soxi -t "$output")" = aiff ] && [ "$(soxi -b "$output")" = 24 ] && [ "$(soxi -c "$output")" = 2 ] ||
        fail "$name.aiff is not a 24-bit stereo AIFF"
done
same_audio "${sources[0]}" "$out/take one é.aiff" || fail "take one é.aiff differs from its source"
same_audio "${sources[1]}" "$out/Straße mono.aiff" || fail "Straße mono.aiff differs from its source"
[ "$(soxi -r "$out/ambience – 2.aiff")" = 22050 ] || fail "the Ogg take changed its rate"
[ "$(soxi -s "$out/ambience – 2.aiff")" = "$(soxi -s "${sources[4]}")" ] || fail "the Ogg take changed its length"
awk -v a="$(soxi -D "$out/voice memo.aiff")" -v b="$(soxi -D "${sources[3]}")" 'BEGIN { exit !(a - b < 0.1 && b - a < 0.1) }' ||
    fail "the MP3 take changed its length"
md5sum -c --quiet "$WORK/sources.md5" || fail "a source changed"

kill -0 "$APP_PID" || fail "the application ended"
echo "files test passed"
