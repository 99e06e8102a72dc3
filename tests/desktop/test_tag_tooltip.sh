#!/usr/bin/env bash
# What a file's tags name is seen where its name is: hovering a tagged M4A's
# row, read by the decoding helper, shows "Artist — Title (Album)" under its
# path in the tooltip.
source "$(dirname "$0")/lib.sh"

in="$WORK/Musik"
mkdir -p "$in"
sox -n -r 44100 -c 2 -b 16 "$in/source.wav" synth 2 sine 440
ffmpeg -v error -f lavfi -i testsrc=size=16x16:rate=1 -frames:v 1 "$WORK/cover.png"
ffmpeg -v error -i "$in/source.wav" -i "$WORK/cover.png" -map 0:a -map 1 -c:v copy -disposition:v attached_pic \
    -metadata title='Blue Song' -metadata artist='The Band' -metadata album='First Album' -c:a aac "$in/tagged.m4a"
rm "$in/source.wav"

start_session
drop "$in/tagged.m4a"
wait_for "the file listed" 'capture listed >/dev/null && [ "$(table_rows)" -eq 1 ]'
# The path comes first; the recognition misreads its small letters here and
# there (it has read "tagged" as "tag ed" and "kag ed", and the album's "Album"
# as "A bum", "Asum" and "Ibu").
expect_tooltip 0 "Musik/.*Band.{1,4}Blue Song \(First" tag-tooltip

kill -0 "$APP_PID" || fail "the application ended"
echo "tag tooltip test passed"
