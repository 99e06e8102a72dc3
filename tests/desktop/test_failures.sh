#!/usr/bin/env bash
# Failures are seen: a batch into a read-only folder keeps every file listed,
# the failed rows stand out and their tooltips say why; converted again into
# a writable folder, what can be converted leaves the list and what cannot
# stays with its own reason.
source "$(dirname "$0")/lib.sh"

in="$WORK/Aufnahmen"
out="$WORK/Ausgabe"
readonly_folder="$WORK/read only"
mkdir -p "$in" "$out" "$readonly_folder"

# Read-only for root too: a read-only mount, or else the immutable attribute.
if mount -t tmpfs -o ro,size=64k tmpfs "$readonly_folder" 2>/dev/null; then
    echo "the read-only folder is a read-only tmpfs"
    reason_end="read.only file system"
elif chattr +i "$readonly_folder" 2>/dev/null; then
    echo "the read-only folder is immutable"
    reason_end="operation not permitted"
else
    echo "SKIP: this machine allows neither a read-only mount nor chattr +i"
    exit 77
fi
trap 'umount "$readonly_folder" 2>/dev/null || chattr -i "$readonly_folder" 2>/dev/null; cleanup' EXIT

start_session

sox -n -r 44100 -c 2 -b 16 "$in/good take.wav" synth 2 sine 440
head -c 20000 /dev/urandom > "$in/broken take.wav"
sox -n -r 384000 -c 2 -b 24 "$in/fast take.wav" synth 1 sine 1000

# 1. Into a read-only folder: nothing is written, both files stay listed as failed.
drop "$in/good take.wav" "$in/broken take.wav"
sleep 1
click_convert
choose_folder "$readonly_folder"
wait_for_batch read-only-converted
[ "$(table_rows)" -eq 2 ] || fail "the table lists $(table_rows) files after a batch into a read-only folder"
row_failed 0 && row_failed 1 || fail "the failed rows do not stand out"
[ -z "$(ls -A "$readonly_folder")" ] || fail "written into the read-only folder: $(ls -A "$readonly_folder")"
expect_tooltip 0 "Cannot write to .*$reason_end" read-only-tooltip-0
expect_tooltip 1 "Not a readable audio file" read-only-tooltip-1

# 2. Again into a writable folder, as Ogg Vorbis, with a 384 kHz take added:
# the good take leaves the list; the broken one and the fast one stay.
drop "$in/fast take.wav"
sleep 1
choose_output "128kbps OGG"
click_convert
choose_folder "$out"
wait_for_batch writable-converted
[ "$(table_rows)" -eq 2 ] || fail "the table lists $(table_rows) files after the second batch"
row_failed 0 && row_failed 1 || fail "the failed rows do not stand out after the second batch"
expect_tooltip 0 "Not a readable audio file" writable-tooltip-0
expect_tooltip 1 "Ogg Vorbis cannot encode 384 kHz" writable-tooltip-1
[ "$(ls -A "$out")" = "good take.ogg" ] || fail "outputs: $(ls -A "$out")"
[ "$(soxi -r "$out/good take.ogg")" = 44100 ] || fail "the good take's output is not readable"

kill -0 "$APP_PID" || fail "the application ended"
echo "failures test passed"
