#!/usr/bin/env bash
# The files of phones, downloads and other players, read by the decoding
# helper, dropped together and converted to 24-bit WAV: the lossless ones bit
# for bit, the lossy ones as ffmpeg decodes them over the length the file
# records. The table holding them is kept as a screenshot.
source "$(dirname "$0")/lib.sh"

start_session

in="$WORK/in"
mkdir -p "$in"
sox -n -r 44100 -c 2 -b 16 "$WORK/source.wav" synth 3.3 sine 440 sine 660 vol 0.5
encode() { ffmpeg -v error -y -i "$WORK/source.wav" "${@:2}" "$in/$1"; }
encode "voice memo.m4a" -c:a aac
encode "alac track.m4a" -c:a alac
encode "voice note.opus" -c:a libopus
encode "opus voice.ogg" -c:a libopus
encode "download.webm" -c:a libvorbis
encode "old library.wma" -c:a wmav2
encode "archive.wv" -c:a wavpack
encode "archive flac.mka" -c:a flac
encode "radio.aac" -c:a aac
ffmpeg -v error -y -f lavfi -i testsrc=size=160x120:rate=15 -i "$WORK/source.wav" -shortest -c:v mpeg4 -c:a aac "$in/phone video.mp4"
sources=("$in"/*)

drop "${sources[@]}"
wait_for "the ten files listed" 'capture decoded-listed >/dev/null && [ "$(table_rows)" -eq 10 ]'
choose_output "24 bit WAV"
capture decoded-table >/dev/null
mkdir -p "$WORK/out"
click_convert
choose_folder "$WORK/out"
wait_for_batch decoded-converted
[ "$(table_rows)" -eq 0 ] || fail "the table still lists files after the batch"

# s32 FILE: the first audio stream as 32-bit samples, by ffmpeg.
s32() { ffmpeg -v error -i "$1" -f s32le -ac 2 -; }

for source in "${sources[@]}"; do
    output="$WORK/out/$(basename "${source%.*}").wav"
    [ "$(soxi -b "$output")" = 24 ] || fail "$output is not 24-bit WAV"
    case "$source" in
        *alac*|*.wv|*.mka)
            cmp -s <(sox "$WORK/source.wav" -t s32 -) <(sox "$output" -t s32 -) || fail "$output differs from its source" ;;
        *)
            python3 - "$output" <(s32 "$output") <(s32 "$source") <<'PY' || fail "$output is not what ffmpeg decodes"
import array, sys
ours, theirs = (array.array('i', open(f, 'rb').read()) for f in sys.argv[2:])
worst = max(abs(a - b) for a, b in zip(ours, theirs))
sys.exit(0 if len(ours) <= len(theirs) and worst <= 1 << 16 else 1)
PY
            ;;
    esac
done

# Where the file records its length, the output is exactly as long as the source.
for name in "voice memo" "alac track" "voice note" "opus voice" archive "archive flac" "phone video"; do
    output="$WORK/out/$name.wav"
    rate=$(soxi -r "$output")
    expected=$(( 145530 * ${rate%%.*} / 44100 ))
    [ "$(soxi -s "$output")" = "$expected" ] || fail "$output has $(soxi -s "$output") frames, not $expected"
done
echo "PASS"
