#!/usr/bin/env bash
# Each output family chosen in the selector's popup menu, a batch converted
# into a new folder chosen in the folder chooser, the overlay while it runs,
# and every output read back by independent decoders.
source "$(dirname "$0")/lib.sh"

start_session

in="$WORK/Quellen – ü"
mkdir -p "$in"
sox -n -r 44100 -c 2 -b 16 "$in/stereo take é.wav" synth 2 sine 440
sox -n -r 48000 -c 1 -b 24 "$in/mono take.flac" synth 1.5 sine 220
# A longer take keeps the overlay up long enough to be read, even for the
# outputs written fastest.
sox -n -r 44100 -c 2 -b 16 "$in/long take ñ.aiff" synth 600 sine 330
sources=("$in"/*)
md5sum "${sources[@]}" > "$WORK/sources.md5"

# convert CHOICE FOLDER: converts all sources to CHOICE into a new FOLDER,
# checking the overlay, the emptied list and the names of the outputs.
convert_all()
{
    local choice=$1 folder=$2 shot
    shot=$(tr -c 'A-Za-z0-9\n' - <<<"$choice")
    mkdir -p "$folder"
    drop "${sources[@]}"
    sleep 1
    capture "$shot-listed"
    [ "$(table_rows)" -eq 3 ] || fail "$choice: the table lists $(table_rows) files"
    choose_output "$choice"
    click_convert
    choose_folder "$folder"
    expect_converting 3 "$shot-converting"
    wait_for_batch "$shot-converted"
    [ "$(table_rows)" -eq 0 ] || fail "$choice: the table still lists files after the batch"
}

# stream OUTPUT FIELD: a field of the first audio stream, as ffprobe reads it.
stream() { ffprobe -v error -select_streams a:0 -show_entries "stream=$2" -of default=nw=1:nk=1 "$1" | head -n1; }

# decoded_seconds OUTPUT: the length of what ffmpeg decodes, which leaves out an
# MP3 encoder's delay and padding where soxi only estimates from the bit rate.
decoded_seconds() { echo "$(ffmpeg -v error -i "$1" -f s16le -ac 2 - | wc -c) $(stream "$1" sample_rate)" | awk '{ printf "%.6f", $1 / 4 / $2 }'; }

# expect_outputs FOLDER EXTENSION: one output a source, named after it, two
# channels at the source's rate and of the source's length (within TOLERANCE
# seconds, default exact).
expect_outputs()
{
    local folder=$1 extension=$2 source output
    [ "$(ls "$folder" | wc -l)" -eq 3 ] || fail "outputs in $folder: $(ls "$folder")"
    for source in "${sources[@]}"; do
        output="$folder/$(basename "${source%.*}").$extension"
        [ -s "$output" ] || fail "no $output"
        [ "$(stream "$output" channels)" = 2 ] ||
            fail "$output is not stereo"
        [ "$(stream "$output" sample_rate)" = "$(soxi -r "$source")" ] ||
            fail "$output changed the rate"
        if [ -z "${TOLERANCE:-}" ]; then
            [ "$(soxi -s "$output")" = "$(soxi -s "$source")" ] || fail "$output has $(soxi -s "$output") frames"
        else
            awk -v a="$(decoded_seconds "$output")" -v b="$(soxi -D "$source")" -v t="$TOLERANCE" 'BEGIN { exit !(a - b < t && b - a < t) }' ||
                fail "$output lasts $(decoded_seconds "$output") s"
        fi
    done
}

convert_all "16 bit WAV" "$WORK/wav16"
expect_outputs "$WORK/wav16" wav
for output in "$WORK/wav16"/*; do
    [ "$(soxi -t "$output")" = wav ] && [ "$(soxi -b "$output")" = 16 ] || fail "$output is not 16-bit WAV"
done
same_audio "$in/stereo take é.wav" "$WORK/wav16/stereo take é.wav" || fail "the 16-bit WAV output differs from its source"

convert_all "24 bit AIFF" "$WORK/aiff24"
expect_outputs "$WORK/aiff24" aiff
for source in "${sources[@]}"; do
    output="$WORK/aiff24/$(basename "${source%.*}").aiff"
    [ "$(soxi -t "$output")" = aiff ] && [ "$(soxi -b "$output")" = 24 ] || fail "$output is not 24-bit AIFF"
    same_audio "$source" "$output" || fail "$output differs from its source"
done

convert_all "192kbps MP3" "$WORK/mp3"
TOLERANCE=0.1 expect_outputs "$WORK/mp3" mp3
for output in "$WORK/mp3"/*; do
    [ "$(stream "$output" codec_name)" = mp3 ] && [ "$(stream "$output" bit_rate)" = 192000 ] ||
        fail "$output is not 192 kbit/s MP3: $(stream "$output" codec_name) $(stream "$output" bit_rate)"
done

convert_all "320kbps OGG" "$WORK/ogg"
TOLERANCE=0.01 expect_outputs "$WORK/ogg" ogg
for output in "$WORK/ogg"/*; do
    [ "$(stream "$output" codec_name)" = vorbis ] || fail "$output is not Ogg Vorbis"
    ogginfo "$output" >/dev/null || fail "$output does not pass ogginfo"
done

convert_all "FLAC (high compression)" "$WORK/flac"
expect_outputs "$WORK/flac" flac
for source in "${sources[@]}"; do
    output="$WORK/flac/$(basename "${source%.*}").flac"
    flac --test --silent "$output" || fail "$output does not pass flac --test"
    [ "$(soxi -b "$output")" = "$(soxi -b "$source")" ] || fail "$output changed the bit depth"
    same_audio "$source" "$output" || fail "$output differs from its source"
done

md5sum -c --quiet "$WORK/sources.md5" || fail "a source changed"
kill -0 "$APP_PID" || fail "the application ended"
echo "formats test passed"
