#!/usr/bin/env bash
# qenconvert run as its users run it: options, folder trees, failures, exit
# statuses, the progress line on a terminal, and stopping by a signal.
set -uo pipefail

build=$1
qenconvert=$build/qenconvert
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
expect_status() { local want=$1; shift; "$@" > "$work/stdout" 2> "$work/stderr"; local got=$?; [ "$got" = "$want" ] || fail "$* exited $got, not $want: $(cat "$work/stderr")"; }
samples() { sox "$1" -t s32 - | sha256sum | cut -d' ' -f1; }

# --- Options and usage errors.
expect_status 0 "$qenconvert" --version
grep -qE '^qenconvert [0-9]+\.[0-9]+\.[0-9]+$' "$work/stdout" || fail "--version printed: $(cat "$work/stdout")"
# The helper beside it says how it is confined on this machine.
grep -qE '^decoding helper: qen-decoder [0-9.]+; seccomp: (yes|no), Landlock: (ABI [0-9]+|none)$' "$work/stdout" \
    || fail "--version did not describe the decoding helper: $(cat "$work/stdout")"
expect_status 0 "$qenconvert" --help
grep -q -- '--jobs' "$work/stdout" || fail "--help does not describe --jobs"
grep -q -- '--no-tags' "$work/stdout" || fail "--help does not describe --no-tags"
expect_status 0 "$qenconvert" --choices
[ "$(wc -l < "$work/stdout")" = 13 ] || fail "--choices listed $(wc -l < "$work/stdout") lines"
grep -q '^flac-medium *FLAC (med compression)$' "$work/stdout" || fail "--choices lacks flac-medium"
# The MP3 encoder is linked: its choices are always listed, plainly.
grep -q '^mp3-320 *320kbps MP3$' "$work/stdout" || fail "--choices lacks mp3-320"
expect_status 2 "$qenconvert" --to mp4 x.wav
grep -q "unknown output" "$work/stderr" || fail "a wrong --to is not explained"
expect_status 2 "$qenconvert"

# --- A folder tree and a loose file: the tree mirrored under --out.
in=$work/in
mkdir -p "$in/Album/CD1" "$in/Album/CD2" "$in/Album/.covers"
sox -n -r 44100 -c 2 -b 16 "$in/Album/CD1/01 Intro.WAV" synth 1 sine 440
sox -n -r 48000 -c 1 -b 24 "$in/Album/CD2/02.flac" synth 1.5 sine 550
sox -n -r 44100 -c 2 -b 16 "$in/Album/.hidden.wav" synth 1 sine 330
sox -n -r 44100 -c 2 -b 16 "$in/Album/.covers/x.wav" synth 1 sine 330
echo "not audio" > "$in/Album/notes.txt"
sox -n -r 22050 -c 2 -b 16 "$in/loose.aiff" synth 0.5 sine 660

expect_status 0 "$qenconvert" --to flac-medium --out "$work/out" "$in/Album" "$in/loose.aiff"
(cd "$work/out" && find . -type f | sort) > "$work/tree"
printf '%s\n' ./Album/CD1/01\ Intro.flac ./Album/CD2/02.flac ./loose.flac > "$work/expected-tree"
diff -u "$work/expected-tree" "$work/tree" || fail "the outputs are not the mirrored tree"
[ "$(samples "$work/out/Album/CD1/01 Intro.flac")" = "$(samples "$in/Album/CD1/01 Intro.WAV")" ] || fail "01 Intro is not bit for bit"
[ "$(soxi -c "$work/out/Album/CD2/02.flac")" = 2 ] || fail "a mono source does not give two channels"
[ "$(soxi -b "$work/out/Album/CD2/02.flac")" = 24 ] || fail "FLAC does not keep 24 bits"
# Standard error is no terminal here: one line per converted file.
[ "$(grep -c ' -> ' "$work/stderr")" = 3 ] || fail "not one line per file: $(cat "$work/stderr")"

# Again into the same folder: nothing replaced, the next free names taken.
expect_status 0 "$qenconvert" --quiet --to flac-medium --out "$work/out" "$in/loose.aiff"
[ -f "$work/out/loose (1).flac" ] || fail "a second run replaced or skipped loose.flac"
[ -s "$work/stderr" ] && fail "--quiet printed: $(cat "$work/stderr")"

# Without --out, each output beside its source.
cp -r "$in" "$work/beside"
expect_status 0 "$qenconvert" -q -t wav24 "$work/beside/Album"
[ -f "$work/beside/Album/CD2/02.wav" ] && [ -f "$work/beside/Album/CD1/01 Intro.wav" ] || fail "outputs are not beside their sources"
[ "$(soxi -b "$work/beside/Album/CD2/02.wav")" = 24 ] || fail "wav24 is not 24 bits"

# --- --no-tags: a tagged recording gives an output without any tag.
ffmpeg -v error -f lavfi -i sine=d=1 -metadata title="Voice memo" -metadata artist=Me "$in/memo.flac"
expect_status 0 "$qenconvert" --no-tags --to flac-medium --out "$work/bare" "$in/memo.flac"
/usr/bin/python3 -c 'import mutagen, sys; sys.exit(1 if mutagen.File(sys.argv[1]).tags else 0)' "$work/bare/memo.flac" \
    || fail "--no-tags left tags in the output"

# Read back by default; --no-verify writes the same file without reading it back.
"$qenconvert" --help | grep -q -- '--no-verify' || fail "--help does not describe --no-verify"
expect_status 0 "$qenconvert" -q -t flac-high --out "$work/verify" "$in/loose.aiff"
expect_status 0 "$qenconvert" -q --no-verify -t flac-high --out "$work/no-verify" "$in/loose.aiff"
cmp -s "$work/verify/loose.flac" "$work/no-verify/loose.flac" || fail "--no-verify wrote another file"

# --- Failures: loud, precise, and the rest still converted.
head -c 5000 /dev/urandom > "$work/broken.wav"
expect_status 1 "$qenconvert" -q --out "$work/mixed" "$work/broken.wav" "$in/loose.aiff" "$work/missing.flac" "$in/Album/notes.txt"
[ -f "$work/mixed/loose.wav" ] || fail "the good file was not converted beside the failures"
grep -q "broken.wav: " "$work/stderr" || fail "the unreadable file is not named: $(cat "$work/stderr")"
grep -q "missing.flac: no such file" "$work/stderr" || fail "the missing file is not named"
grep -q "notes.txt: not a file type" "$work/stderr" || fail "the text file is not named"
grep -q "1 of 2 files failed" "$work/stderr" || fail "no summary: $(cat "$work/stderr")"

# A FLAC damaged in its middle fails with where and why, and leaves no output at all.
sox -n -r 44100 -c 2 -b 16 "$work/noise.wav" synth 10 whitenoise vol 0.5
flac -s -o "$work/damaged.flac" "$work/noise.wav"
head -c 200 /dev/zero | tr '\0' 'U' | dd of="$work/damaged.flac" bs=1 seek=$(( $(stat -c %s "$work/damaged.flac") / 2 )) conv=notrunc status=none
expect_status 1 "$qenconvert" -q --out "$work/damaged" "$work/damaged.flac"
grep -qi "damaged.flac: could not read past [0-9]:[0-9][0-9]: damaged FLAC data" "$work/stderr" || fail "the damage is not explained: $(cat "$work/stderr")"
[ -z "$(ls -A "$work/damaged" 2>/dev/null)" ] || fail "the damaged FLAC left $(ls -A "$work/damaged")"

# --- --info: a row per file, aligned, the unreadable one saying why.
expect_status 1 "$qenconvert" --info "$in/Album" "$work/broken.wav"
head -n 1 "$work/stdout" | grep -qE '^Type +Size +Length +Depth +Rate +File$' || fail "--info header: $(head -n 1 "$work/stdout")"
grep -q '^WAV .* 1.0s  *16 bit  *44.1kHz  .*01 Intro.WAV$' "$work/stdout" || fail "--info row: $(cat "$work/stdout")"
grep -q 'broken.wav  (.*)$' "$work/stdout" || fail "--info does not say why broken.wav is unreadable"
# The rate column ends at one place on every readable row (the tag lines under them indented).
awk 'NR > 1 && !/^ / && $5 != "-" { print index($0, "Hz ") }' "$work/stdout" | sort -u | wc -l | grep -qx 1 || fail "--info columns are not aligned: $(cat "$work/stdout")"
grep -A1 '01 Intro.WAV$' "$work/stdout" | tail -n 1 | grep -qx '    Cover: no' || fail "--info of an untagged file: $(cat "$work/stdout")"

# What a file's tags name, under its row: an M4A the decoding helper reads, with a cover.
ffmpeg -v error -f lavfi -i testsrc=size=16x16:rate=1 -frames:v 1 "$work/cover.png"
ffmpeg -v error -i "$in/loose.aiff" -i "$work/cover.png" -map 0:a -map 1 -c:v copy -disposition:v attached_pic \
    -metadata title='A Song' -metadata artist='The Band' -metadata album='First Album' -c:a aac "$work/tagged.m4a"
expect_status 0 "$qenconvert" --info "$work/tagged.m4a"
printf '    Title: A Song\n    Artist: The Band\n    Album: First Album\n    Cover: yes\n' | cmp -s - <(tail -n 4 "$work/stdout") \
    || fail "--info of a tagged file: $(cat "$work/stdout")"

# --- On a terminal: one progress line redrawn in place.
script -qfec "$qenconvert --to flac-low --out '$work/tty' '$in/Album'" /dev/null > "$work/terminal" 2>&1 || fail "qenconvert on a terminal"
grep -q $'\r[0-2]/2 files  [0-9]*%' "$work/terminal" || fail "no progress line on the terminal: $(cat -v "$work/terminal")"
grep -q ' -> ' "$work/terminal" && fail "per-file lines on a terminal"

# --- Stopped by a signal: the outputs in progress removed, exit 128 + signal.
mkdir -p "$work/long"
sox -n -r 44100 -c 2 -b 16 "$work/long/a.wav" synth 600 sine 440
for i in 1 2 3; do cp "$work/long/a.wav" "$work/long/$i.wav"; done
for signal in INT TERM; do
    rm -rf "$work/stopped"
    "$qenconvert" -q -j 2 --to flac-high --out "$work/stopped" "$work/long" 2> "$work/stderr" &
    pid=$!
    for _ in $(seq 100); do [ -n "$(find "$work/stopped" -name '*partial*' 2>/dev/null)" ] && break; sleep 0.05; done
    start=$(date +%s%N)
    kill -s $signal $pid
    wait $pid; status=$?
    elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
    want=$([ $signal = INT ] && echo 130 || echo 143)
    [ "$status" = "$want" ] || fail "SIG$signal: exit $status, not $want"
    [ "$elapsed" -lt 2000 ] || fail "SIG$signal took $elapsed ms to stop"
    echo "SIG$signal stopped qenconvert in $elapsed ms"
    [ -z "$(find "$work/stopped" -name '*partial*')" ] || fail "SIG$signal left a partial output"
    for output in "$work/stopped"/long/*.flac; do
        [ -e "$output" ] || continue
        [ "$(soxi -s "$output")" = "$(soxi -s "$work/long/a.wav")" ] || fail "SIG$signal left a short $output"
    done
done

[ "$failures" = 0 ] && echo "qenconvert behaves." || exit 1
