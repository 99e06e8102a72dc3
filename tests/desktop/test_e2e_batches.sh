#!/usr/bin/env bash
# Batches interrupted and met by existing files, driven only from outside: a
# long batch cancelled in the middle of a file and started again into another
# folder, and a batch into a folder that already holds files of the output
# names. (test_stopping.sh closes, kills and signals a running batch.)
source "$(dirname "$0")/lib.sh"

start_session

in="$WORK/lange Aufnahmen – ö"
make_long_takes "$in"
final_size=$(wav_output_size "${long[0]}")

# 1. A long batch cancelled in the middle of its first file: its output waits
# under a hidden partial name, and nothing is under a final name.
out1="$WORK/first ä"
out2="$WORK/second ö"
mkdir -p "$out1" "$out2"
drop "${long[@]}"
sleep 1
capture long-listed
[ "$(table_rows)" -eq 3 ] || fail "the table lists $(table_rows) files"
click_convert
choose_folder "$out1"
wait_into_partial "$out1" "$final_size"
xdotool mousemove --window "$win" 200 342 sleep 0.2
click 1
wait_for "the overlay to hide after cancelling" 'capture cancelled >/dev/null && is_white 390 107' 10
partial="$out1/$(partials "$out1")"
size=$(stat -c %s "$partial")
sleep 1
[ "$(stat -c %s "$partial")" -eq "$size" ] || fail "the output still grows after cancelling"
[ "$(ls -A "$out1" | wc -l)" -eq 1 ] && [ -z "$(finals "$out1")" ] || fail "outputs after cancelling: $(ls -A "$out1")"
[ "$(table_rows)" -eq 3 ] || fail "the table lists $(table_rows) files after cancelling"

# Started again into another folder: the interrupted file is completed in its
# own folder first and leaves the list; then the rest goes to the new one.
click_convert
choose_folder "$out2"
capture restarted
wait_for_batch restarted-converted
[ "$(table_rows)" -eq 0 ] || fail "the table still lists files after the batch"
interrupted="$out1/$(basename "${long[0]}")"
[ "$(ls -A "$out1")" = "$(basename "${long[0]}")" ] || fail "outputs in the first folder: $(ls -A "$out1")"
same_audio "${long[0]}" "$interrupted" || fail "the interrupted output was not completed"
[ "$(ls -A "$out2" | wc -l)" -eq 2 ] || fail "outputs in the second folder: $(ls -A "$out2")"
for source in "${long[@]:1}"; do
    same_audio "$source" "$out2/$(basename "$source")" || fail "$(basename "$source") in the second folder differs from its source"
done
[ "$(stat -c %Y "$interrupted")" -le "$(stat -c %Y "$out2/$(basename "${long[1]}")")" ] ||
    fail "the interrupted file was completed after the new batch's first file"
md5sum -c --quiet "$WORK/sources.md5" || fail "a source changed"

# 2. A folder that already holds files of the output names, one of them a
# source itself: nothing there changes, the outputs take free names.
out3="$WORK/belegt ü"
mkdir -p "$out3" "$WORK/short"
sox -n -r 48000 -c 2 -b 24 "$WORK/short/short a.flac" synth 1 sine 500
sox -n -r 44100 -c 1 -b 16 "$WORK/short/short b.aiff" synth 1 sine 600
sox -n -r 44100 -c 2 -b 16 "$out3/short c.wav" synth 1 sine 700
echo "not audio" > "$out3/short a.wav"
sox -n -r 22050 -c 1 -b 8 "$out3/short b.wav" synth 0.5 sine 800
short=("$WORK/short/short a.flac" "$WORK/short/short b.aiff" "$out3/short c.wav")
md5sum "$out3"/* "${short[@]}" > "$WORK/existing.md5"
drop "${short[@]}"
sleep 1
choose_output "24 bit WAV"
click_convert
choose_folder "$out3"
wait_for_batch existing-converted
md5sum -c --quiet "$WORK/existing.md5" || fail "an existing file changed"
[ "$(ls "$out3" | wc -l)" -eq 6 ] || fail "files in the folder: $(ls "$out3")"
for source in "${short[@]}"; do
    name=$(basename "${source%.*}")
    output=$(ls "$out3/$name "*.wav 2>/dev/null | head -n1)
    [ -n "$output" ] || fail "no output for $name beside the existing file"
    [ "$(soxi -b "$output")" = 24 ] && same_audio "$source" "$output" || fail "$output is not its source in 24 bits"
done

md5sum -c --quiet "$WORK/sources.md5" || fail "a source changed"
echo "batches test passed"
