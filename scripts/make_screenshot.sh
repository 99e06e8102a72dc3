#!/usr/bin/env bash
# Makes the README's picture, docs/screenshot.png: the window holding a few
# short sound files of several types, each read.
#   scripts/make_screenshot.sh [BUILD_DIR]
# Without BUILD_DIR it builds the Release window and the decoding helper in
# build/release first; with it, it uses that build as it is.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

if [ $# -eq 0 ]; then
    scripts/build_release.sh qenConverter qen-decoder
fi
build=${1:-build/release}
scripts/install_packages.sh ffmpeg

sounds=$(mktemp -d)
trap 'rm -rf "$sounds"' EXIT

# make NAME SECONDS FREQUENCY FFMPEG_OUTPUT_OPTION...: a stereo tone over a little noise.
make()
{
    local name=$1 seconds=$2 frequency=$3
    shift 3
    ffmpeg -v error -f lavfi -i "sine=frequency=$frequency:duration=$seconds" \
           -f lavfi -i "anoisesrc=color=pink:amplitude=0.05:duration=$seconds" \
           -filter_complex amix=inputs=2 -ac 2 "$@" "$sounds/$name"
}

make "Morning birds.wav" 42 880 -c:a pcm_s24le -ar 96000
make "Rehearsal take 3.flac" 150 220 -c:a flac -sample_fmt s16 -ar 44100
make "Theme (demo).mp3" 58 330 -c:a libmp3lame -b:a 192k -ar 44100
make "Drum loop.aiff" 8 110 -c:a pcm_s16be -ar 48000
make "Interview.m4a" 72 262 -c:a aac -b:a 128k -ar 44100
make "Voice memo.opus" 19 392 -c:a libopus -b:a 64k
make "Synth pad.ogg" 31 196 -c:a libvorbis -q:a 5 -ar 44100

files=()
for name in "Morning birds.wav" "Rehearsal take 3.flac" "Theme (demo).mp3" "Drum loop.aiff" \
            "Interview.m4a" "Voice memo.opus" "Synth pad.ogg"; do
    files+=("$sounds/$name")
done

mkdir -p docs
scripts/capture_window.sh "$build" docs/screenshot.png "${files[@]}"
echo "Saved docs/screenshot.png"
