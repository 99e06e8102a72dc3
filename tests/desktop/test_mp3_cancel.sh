#!/usr/bin/env bash
# An MP3 batch stopped in the middle of a long file, as a user stops it: Cancel
# frees the window at once and the encoding stops, the next batch completes the
# interrupted file whole, and closing the window while an MP3 is being encoded,
# or after a Cancel, ends the application at once and leaves nothing behind.
# The encoder is a library in the application's process: no process of it runs.
source "$(dirname "$0")/lib.sh"

in="$WORK/in"
mkdir -p "$in"
# Ten minutes keep the encoder busy for several seconds at 320 kbit/s.
sox -n -r 44100 -c 2 -b 16 "$in/long take.wav" synth 600 pinknoise synth 600 sine mix 220 gain -6
sox -n -r 44100 -c 2 -b 16 "$in/short take.wav" synth 2 sine 440
frames=$(soxi -s "$in/long take.wav")

# The window must answer within half a second; the bound is several times that,
# for a loaded machine, and still far below the seconds the encoder takes.
ANSWER_MS=2000

# ms_until CONDITION: the milliseconds from now until CONDITION holds, or 99999.
ms_until()
{
    local start
    start=$(date +%s%N)
    until eval "$1"; do
        [ $(( $(date +%s%N) - start )) -lt 20000000000 ] || { echo 99999; return; }
    done
    echo $(( ($(date +%s%N) - start) / 1000000 ))
}

# The overlay's veil darkens the window at 390 107 while a batch runs; the
# window shows it gone only once the application answers again.
veil_gone()
{
    import -window "$win" -crop 1x1+390+107 -depth 8 txt:- 2>/dev/null | grep -Eq '\((2[0-5][0-9],){2}2[0-5][0-9]\)'
}

partial_in() { echo "$1/$(partials "$1" | head -n1)"; }

# encoding_into FOLDER: waits until the partial MP3 in FOLDER has grown past a
# second of sound (the encoder is well at work), in the application's process.
encoding_into()
{
    PARTIAL_FOLDER=$1
    wait_for "the MP3 to grow in $(basename "$1")" \
        '[ "$(stat -c %s "$(partial_in "$PARTIAL_FOLDER")" 2>/dev/null || echo 0)" -gt 40000 ]' 60
    ! pgrep -P "$APP_PID" -x lame > /dev/null || fail "an encoder process runs for the batch"
}

# start_mp3_batch FOLDER FILES...: drops the files and converts them to 320 kbit/s MP3 into FOLDER.
start_mp3_batch()
{
    local folder=$1
    shift
    mkdir -p "$folder"
    drop "$@"
    sleep 1
    click_convert
    choose_folder "$folder"
}

click_cancel()
{
    xdotool mousemove --window "$win" 200 342 sleep 0.2 mousedown 1 sleep 0.1 mouseup 1
}

# close_window: closes the window as the window manager does; the application
# must end at once, with code 0.
close_window()
{
    xdotool windowactivate --sync "$win" key --clearmodifiers alt+F4
    expect_prompt_exit 0 "$ANSWER_MS"
}

start_session
choose_output "320kbps MP3"

# 1. Cancel in the middle of the MP3: the window answers at once, the file
# stops growing, and nothing takes a final name.
out1="$WORK/first"
start_mp3_batch "$out1" "$in/long take.wav" "$in/short take.wav"
encoding_into "$out1"
capture mp3-converting
click_cancel
answered=$(ms_until veil_gone)
capture mp3-cancelled
echo "the window answered $answered ms after the Cancel click"
[ "$answered" -lt "$ANSWER_MS" ] || fail "the window answered $answered ms after the Cancel click"
size=$(stat -c %s "$(partial_in "$out1")")
sleep 1
[ "$(stat -c %s "$(partial_in "$out1")")" -eq "$size" ] || fail "the encoder still writes after the Cancel"
[ -z "$(finals "$out1")" ] || fail "a final name after the Cancel: $(finals "$out1")"

# 2. The next batch completes the interrupted MP3 first, in its own folder:
# it decodes to exactly the source's frames; then the rest of the list.
out2="$WORK/second"
mkdir -p "$out2"
click_convert
choose_folder "$out2"
wait_for_batch mp3-completed 180
decoded=$(( $(ffmpeg -v error -i "$out1/long take.mp3" -f s16le -ac 2 - | wc -c) / 4 ))
[ "$decoded" -eq "$frames" ] || fail "the completed MP3 decodes to $decoded frames of $frames"
[ "$(ls -A "$out1")" = "long take.mp3" ] || fail "in the first folder: $(ls -A "$out1")"
[ "$(ls -A "$out2")" = "short take.mp3" ] || fail "in the second folder: $(ls -A "$out2")"

# 3. The window closed while the MP3 is being encoded: the application ends at
# once, and its partial output is removed.
out3="$WORK/third"
start_mp3_batch "$out3" "$in/long take.wav"
encoding_into "$out3"
capture mp3-closing
close_window
[ -z "$(ls -A "$out3")" ] || fail "left after closing: $(ls -A "$out3")"

# 4. Cancel, then the window closed: nothing is left.
start_app
win=$(app_window)
choose_output "320kbps MP3"
out4="$WORK/fourth"
start_mp3_batch "$out4" "$in/long take.wav"
encoding_into "$out4"
click_cancel
wait_for "the overlay to hide after cancelling" veil_gone 10
close_window
[ -z "$(ls -A "$out4")" ] || fail "left after closing: $(ls -A "$out4")"
echo "mp3 cancel test passed"
