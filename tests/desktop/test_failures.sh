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

# tooltip_of ROW NAME: rests the pointer on the row's file name until its
# tooltip shows, captures the screen as NAME, and prints the tooltip's text.
tooltip_of()
{
    local shot="$SHOTS/$2.png" box X Y
    xdotool mousemove --window "$(app_window)" 20 $(( $(row_top "$1") + 11 )) sleep 0.1
    xdotool mousemove_relative 60 0 sleep 1.5
    import -window root "$shot"
    echo "screenshot: $shot" >&2
    # The tooltip opens below the pointer, to the right of where the pointer was
    # when it showed, which a loaded machine may catch on the way: the light grey
    # box below the pointer, from the window's left edge on.
    eval "$(xdotool getmouselocation --shell)"
    convert "$shot" -crop "600x100+$(( X - 100 ))+$Y" +repage "$WORK/below-pointer.png"
    box=$(convert "$WORK/below-pointer.png" -fuzz 8% -fill black +opaque "rgb(160,160,160)" -format '%@' info:)
    convert "$WORK/below-pointer.png" -crop "$box" +repage -shave 2x2 -colorspace gray -resize 300% -threshold 45% \
            -bordercolor white -border 20 "$WORK/tooltip.png"
    tesseract "$WORK/tooltip.png" - --psm 6 2>/dev/null | tr '\n' ' '
}

# expect_tooltip ROW PATTERN NAME: the row's tooltip, captured as NAME, reads as
# the extended regular expression.
expect_tooltip()
{
    local text
    text=$(tooltip_of "$1" "$3")
    grep -Eiq -- "$2" <<<"$text" || fail "the tooltip of row $1 reads \"$text\", not /$2/"
    xdotool mousemove 5 5 sleep 0.5
}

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
