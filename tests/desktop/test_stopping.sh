#!/usr/bin/env bash
# Every way a batch can be stopped, driven from outside: SIGKILL in the middle
# of a batch (WAV and FLAC outputs), the next batch into that folder, closing
# the window, Ctrl+Q, SIGTERM and SIGINT in the middle of a file, and Escape
# (which cancels as "Cancel" does) then Ctrl+W; SIGTERM and Ctrl+Q with the
# folder chooser open. Whatever stops it, a file under a final name is always
# whole.
source "$(dirname "$0")/lib.sh"

start_session

in="$WORK/lange Aufnahmen – ö"
make_long_takes "$in"
wav_size=$(wav_output_size "${long[0]}")

# every_final_is_whole FOLDER: each file under a final name holds its whole
# source, sample for sample.
every_final_is_whole()
{
    local name
    while IFS= read -r name; do
        same_audio "$in/${name%.*}.wav" "$1/$name" || fail "$name is not its whole source"
    done < <(finals "$1")
}

# start_long_batch FOLDER: drops the long takes and converts them into FOLDER.
start_long_batch()
{
    mkdir -p "$1"
    drop "${long[@]}"
    sleep 1
    click_convert
    choose_folder "$1"
}

# restart: starts the application again after it ended.
restart()
{
    start_app
    win=$(app_window)
    xdotool mousemove 5 5
    sleep 0.5
}

# 1. SIGKILL in the middle of the second file, for WAV and for FLAC: the first
# output is whole under its final name; at most the hidden partial is left.
for output in "16 bit WAV" "FLAC (low compression)"; do
    killed="$WORK/killed $output"
    [ "$output" = "16 bit WAV" ] || choose_output "$output"
    start_long_batch "$killed"
    extension=$([ "$output" = "16 bit WAV" ] && echo wav || echo flac)
    first="$killed/$(basename "${long[0]%.wav}").$extension"
    wait_for "the first output" '[ -e "$first" ]' 60
    # The takes are alike: the first output's size is what the second's will be.
    wait_into_partial "$killed" "$(stat -c %s "$first")"
    capture "killing-$extension"
    kill -KILL "$APP_PID"
    expect_exit 137 5
    [ "$(finals "$killed" | wc -l)" -eq 1 ] || fail "final names after SIGKILL: $(finals "$killed")"
    [ "$(partials "$killed" | wc -l)" -le 1 ] || fail "partials after SIGKILL: $(partials "$killed")"
    every_final_is_whole "$killed"
    [ "$extension" = wav ] || flac --test --silent "$killed"/*.flac || fail "a FLAC output does not pass flac --test"
    restart
done

# 2. The next batch into a folder a SIGKILL left a partial in removes it.
[ "$(partials "$killed" | wc -l)" -eq 1 ] || fail "no partial was left to remove"
sox -n -r 44100 -c 1 -b 16 "$WORK/short take.wav" synth 1 sine 440
drop "$WORK/short take.wav"
sleep 1
click_convert
choose_folder "$killed"
wait_for_batch after-kill
[ -z "$(partials "$killed")" ] || fail "the stale partial stays: $(partials "$killed")"
same_audio "$WORK/short take.wav" "$killed/short take.wav" || fail "the short take was not converted"

# 3. Closing the window, Ctrl+Q, SIGTERM and SIGINT in the middle of a file:
# exit code 0 within a second, no partial left, every output under a final
# name whole, and the batch not finished.
for stop in close ctrl+q TERM INT; do
    stopped="$WORK/stopped by $stop"
    start_long_batch "$stopped"
    wait_into_partial "$stopped" "$wav_size"
    case "$stop" in
        close)  press alt+F4 ;;
        ctrl+q) press ctrl+q ;;
        *)      kill -"$stop" "$APP_PID" ;;
    esac
    expect_prompt_exit 0 3000
    [ -z "$(partials "$stopped")" ] || fail "left after $stop: $(partials "$stopped")"
    [ "$(finals "$stopped" | wc -l)" -lt 3 ] || fail "the batch finished before $stop"
    every_final_is_whole "$stopped"
    restart
done

# 4. Escape, then Ctrl+W: Escape cancels as "Cancel" does, the interrupted
# file still listed and its output only a partial; quitting removes it.
cancelled="$WORK/cancelled"
start_long_batch "$cancelled"
wait_into_partial "$cancelled" "$wav_size"
press Escape
wait_for "the overlay to hide after Escape" 'capture cancelled >/dev/null && is_white 390 107' 10
# A loaded machine may finish a file before the click lands: those outputs are
# whole and have left the list; the interrupted one is the only partial.
finished=$(finals "$cancelled" | wc -l)
[ "$finished" -lt 3 ] || fail "the batch finished before the cancel"
[ "$(table_rows)" -eq $((3 - finished)) ] || fail "the table lists $(table_rows) files after cancelling, $finished converted"
[ "$(partials "$cancelled" | wc -l)" -eq 1 ] || fail "after cancelling: $(ls -A "$cancelled")"
every_final_is_whole "$cancelled"
press ctrl+w
expect_prompt_exit 0 3000
[ -z "$(partials "$cancelled")" ] && [ "$(finals "$cancelled" | wc -l)" -eq "$finished" ] ||
    fail "left after cancelling and quitting: $(ls -A "$cancelled")"

# 5. SIGTERM and Ctrl+Q while "Save files to" is open: the program ends within
# a second, takes the chooser with it, and starts no batch.
for stop in TERM ctrl+q; do
    restart
    untouched="$WORK/chooser open at $stop"
    mkdir -p "$untouched"
    drop "${long[0]}"
    wait_for "the take listed" 'capture listed >/dev/null && [ "$(table_rows)" -eq 1 ]' 30
    click_convert
    case "$stop" in
        ctrl+q) press ctrl+q ;;
        *)      kill -"$stop" "$APP_PID" ;;
    esac
    expect_prompt_exit 0 3000
    wait_for "the folder chooser to end with the program" '! pgrep -f "zenity.*Save files to" >/dev/null' 5
    [ -z "$(ls -A "$untouched")" ] || fail "written after $stop with the chooser open: $(ls -A "$untouched")"
done

md5sum -c --quiet "$WORK/sources.md5" || fail "a source changed"
echo "stopping test passed"
