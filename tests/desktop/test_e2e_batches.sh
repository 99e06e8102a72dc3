#!/usr/bin/env bash
# Batches interrupted and met by existing files, driven only from outside: a
# long batch cancelled in the middle of a file and started again into another
# folder, a batch into a folder that already holds files of the output names,
# and the window closed while a batch runs.
source "$(dirname "$0")/lib.sh"

start_session

in="$WORK/lange Aufnahmen – ö"
mkdir -p "$in"
# Long takes: each converts for a few seconds, so a batch can be stopped in a file.
for i in 1 2 3; do
    sox -n -r 44100 -c 1 -b 16 "$in/long take $i é.wav" synth 300 sine $((200 + 100 * i))
done
long=("$in"/*)
md5sum "${long[@]}" > "$WORK/sources.md5"
final_size=$(( $(soxi -s "${long[0]}") * 4 + 44 ))

# wait_into FILE: waits until the 16-bit stereo output FILE of a long take
# holds between a tenth and half of its frames.
wait_into()
{
    GROWING=$1
    wait_for "$(basename "$1") to be written" '[ "$(stat -c %s "$GROWING" 2>/dev/null || echo 0)" -gt $((final_size / 10)) ]' 60
    [ "$(stat -c %s "$1")" -lt $((final_size / 2)) ] || fail "$(basename "$1") was written too fast to stop in the middle"
}

# prefix_of SOURCE OUTPUT: the mono SOURCE's first frames, as many as OUTPUT holds, on both channels.
prefix_of()
{
    cmp -s <(sox "$1" -t s32 - remix 1 1 trim 0 "$(soxi -s "$2")s") <(sox "$2" -t s32 -)
}

# 1. A long batch cancelled in the middle of its first file.
out1="$WORK/first ä"
out2="$WORK/second ö"
mkdir -p "$out1" "$out2"
drop "${long[@]}"
sleep 1
capture long-listed
[ "$(table_rows)" -eq 3 ] || fail "the table lists $(table_rows) files"
click_convert
choose_folder "$out1"
interrupted="$out1/$(basename "${long[0]}")"
wait_into "$interrupted"
capture cancelling
xdotool mousemove --window "$win" 200 342 sleep 0.2
click 1
wait_for "the overlay to hide after cancelling" 'capture cancelled >/dev/null && is_white 390 107' 10
size=$(stat -c %s "$interrupted")
sleep 1
[ "$(stat -c %s "$interrupted")" -eq "$size" ] || fail "the output still grows after cancelling"
[ "$size" -lt "$final_size" ] || fail "the interrupted output is complete"
[ "$(ls "$out1" | wc -l)" -eq 1 ] || fail "outputs after cancelling: $(ls "$out1")"
[ "$(table_rows)" -eq 3 ] || fail "the table lists $(table_rows) files after cancelling"

# Started again into another folder: the interrupted file is completed in its
# own folder first, then the whole list goes to the new one.
click_convert
choose_folder "$out2"
capture restarted
first_new="$out2/$(basename "${long[0]}")"
wait_for "the new batch's first output" '[ -e "$first_new" ]' 60
same_audio "${long[0]}" "$interrupted" || fail "the new batch began before the interrupted file was completed"
wait_for_batch restarted-converted
[ "$(table_rows)" -eq 0 ] || fail "the table still lists files after the batch"
[ "$(ls "$out1" | wc -l)" -eq 1 ] || fail "outputs in the first folder: $(ls "$out1")"
for source in "${long[@]}"; do
    same_audio "$source" "$out2/$(basename "$source")" || fail "$(basename "$source") in the second folder differs from its source"
done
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

# 3. The window closed (the window manager's alt+F4) while a batch runs: the
# application ends at once with code 0, the current output is complete with
# what had been converted, and no later file is begun.
out4="$WORK/closed ë"
mkdir -p "$out4"
drop "${long[@]}"
sleep 1
choose_output "16 bit WAV"
click_convert
choose_folder "$out4"
current="$out4/$(basename "${long[0]}")"
wait_into "$current"
capture closing
xdotool windowactivate --sync "$win" key --clearmodifiers alt+F4
closed_at=$(date +%s%N)
expect_exit 0 10
echo "the application ended $(( ($(date +%s%N) - closed_at) / 1000000 )) ms after the close"
[ "$(ls "$out4" | wc -l)" -eq 1 ] || fail "outputs after closing: $(ls "$out4")"
[ "$(soxi -t "$current")" = wav ] && [ "$(soxi -c "$current")" = 2 ] || fail "the current output is not a stereo WAV"
frames=$(soxi -s "$current")
[ "$frames" -gt 0 ] && [ "$frames" -lt "$(soxi -s "${long[0]}")" ] || fail "the current output holds $frames frames"
header=$(( $(stat -c %s "$current") - frames * 4 ))
[ "$header" -ge 44 ] && [ "$header" -lt 512 ] || fail "the current output's header does not match its data"
prefix_of "${long[0]}" "$current" || fail "the current output is not the start of its source"
md5sum -c --quiet "$WORK/sources.md5" || fail "a source changed"
echo "batches test passed"
