#!/usr/bin/env bash
# "Open with" and the command line on the real window: a first launch with
# paths lists them; a later launch hands its paths, relative ones taken from its
# own working folder, to the running window and ends with 0; one during a batch
# adds its paths when the batch ends; one without paths changes nothing. The
# installed desktop entry offers the application for the audio types.
source "$(dirname "$0")/lib.sh"

card="$WORK/card"
album="$WORK/Album"
out="$WORK/out"
mkdir -p "$card" "$album/CD1" "$album/CD2" "$WORK/elsewhere" "$out"
sox -n -r 48000 -c 2 -b 24 "$card/ZOOM0001.WAV" synth 1 sine 440
sox -n -r 44100 -c 1 -b 16 "$card/SR009MS.WAV" synth 2.5 sine 220
sox -n -r 44100 -c 2 -b 16 "$album/CD1/01.flac" synth 1.5 sine 330
sox -n -r 44100 -c 2 -b 16 "$album/CD2/01.flac" synth 2 sine 550
sox -n -r 22050 -c 2 -C 5 "$WORK/elsewhere/Take.OGG" synth 3 sine 600
# Long takes keep a batch going for a few seconds.
for i in 1 2 3 4 5; do
    sox -n -r 44100 -c 1 -b 16 "$WORK/long take $i.wav" synth 300 sine $((200 + 100 * i))
done
sox -n -r 44100 -c 2 -b 16 "$WORK/late.flac" synth 0.5 sine 700

# launch PATH...: a later launch from the card's folder; fails unless it ends with 0.
launch()
{
    local code=0 begin
    begin=$(date +%s%N)
    (cd "$card" && timeout 20 "$APP" "$@") >"$WORK/launch.log" 2>&1 || code=$?
    [ "$code" -eq 0 ] || fail "a launch with \"$*\" ended with $code: $(cat "$WORK/launch.log")"
    echo "a launch with \"$*\" ended after $(( ($(date +%s%N) - begin) / 1000000 )) ms"
    [ "$(window_count)" -eq 1 ] || fail "$(window_count) windows after a launch with \"$*\""
}

start_display

# 1. The first launch lists a relative file and a folder's tree.
start_app card/ZOOM0001.WAV "$album"
win=$(app_window)
xdotool mousemove 5 5
wait_for "the first launch's files" 'capture first-launch >/dev/null && [ "$(table_rows)" -eq 3 ]' 20
expect_row 0 ZOOM WAV 1.0s 24 48k
expect_row 1 "flac" FLAC 1.5s 16 44.1k
expect_row 2 "flac" FLAC 2.0s 16 44.1k

# 2. A later launch hands two relative paths to the running window.
launch SR009MS.WAV ../elsewhere/Take.OGG
wait_for "the handed paths" 'capture second-launch >/dev/null && [ "$(table_rows)" -eq 5 ]' 20
expect_row 3 "SR.*MS" WAV 2.5s 16 44.1k
expect_row 4 "Take" OGG 3.0s 16 22.1k

# 3. A launch without paths changes nothing.
launch
sleep 1
capture no-paths
[ "$(table_rows)" -eq 5 ] || fail "a launch without paths changed the table: $(table_rows) rows"

# 4. The long takes are handed over and a batch starts; a launch during the
# batch is answered at once, and its file is listed when the batch ends.
launch "$WORK"/long\ take\ *.wav
wait_for "the long takes" 'capture long-takes >/dev/null && [ "$(table_rows)" -eq 10 ]' 20
click_convert
choose_folder "$out"
wait_for "the conversion overlay" 'capture converting >/dev/null && ! is_white 390 107' 20
launch "$WORK/late.flac"
capture after-late-launch
is_white 390 107 && fail "the batch ended before the late launch: the takes are too short"
wait_for_batch batch-ended
# The held path is added once the batch has ended, and read in the background.
poll 'capture late-added >/dev/null && [ "$(table_rows)" -eq 1 ]' 20 ||
    fail "after the batch the table lists $(table_rows) files"
expect_row 0 "late" FLAC 0.5s 16 44.1k
capture_screen late-listed

# The batch wrote the tree it was given.
for output in ZOOM0001.wav Album/CD1/01.wav Album/CD2/01.wav SR009MS.wav Take.wav "long take 1.wav"; do
    [ -s "$out/$output" ] || fail "no $output: $(cd "$out" && find . -type f)"
done
same_audio "$album/CD2/01.flac" "$out/Album/CD2/01.wav" || fail "Album/CD2/01.wav differs from its source"
[ ! -e "$out/late.wav" ] || fail "the file handed over during the batch was converted"

# 5. The installed desktop entry passes the files and declares the audio types.
cmake --install "$(dirname "$APP")" --prefix "$WORK/prefix" >/dev/null || fail "the install"
entry="$WORK/prefix/share/applications/qenConverter.desktop"
desktop-file-validate "$entry" || fail "desktop-file-validate: $(desktop-file-validate "$entry" 2>&1)"
grep -qx 'Exec=qenConverter %F' "$entry" || fail "the entry does not pass files: $(grep Exec "$entry")"
update-desktop-database "$WORK/prefix/share/applications"
for type in audio/x-wav audio/wav audio/x-aiff audio/flac audio/x-flac audio/mpeg audio/ogg audio/vorbis audio/x-vorbis+ogg; do
    grep -qx "$type=qenConverter.desktop;" "$WORK/prefix/share/applications/mimeinfo.cache" ||
        fail "the entry is not offered for $type"
done

kill -0 "$APP_PID" || fail "the application ended"
echo "open with test passed"
