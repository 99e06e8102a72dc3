#!/usr/bin/env bash
# What a person reads, read back from the screen by text recognition: the
# hint to drop files in the empty window, gone once files are listed and back
# after "Clear all", also on a screen scaled by 2; the control bar for every
# output choice, chosen by mouse and by keys (Alt+T, or Tab to the selector);
# the table's values whole for rates from 8 to 192 kHz, sizes from kilobytes
# to hundreds of megabytes and a length over an hour, at the default and the
# smallest window size; and "Convert" turning grey as soon as the list is
# cleared, with the pointer resting elsewhere.
source "$(dirname "$0")/lib.sh"

start_session
capture empty-400x600
hint_shows 600 || fail "the empty window does not read the hint: $(ocr 20 "$(hint_top 600)" 360 24 | head -n1)"
capture_screen window-empty-400x600

# silent_wav PATH RATE BITS CHANNELS SECONDS: a WAV of silence written as a
# header alone, its samples a hole in the file: a long or large file costs
# neither time nor room.
silent_wav()
{
    python3 - "$@" <<'EOF'
import struct, sys
path, rate, bits, channels, seconds = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), float(sys.argv[5])
align = channels * bits // 8
data = int(rate * seconds) * align
with open(path, "wb") as f:
    f.write(b"RIFF" + struct.pack("<I", 36 + data) + b"WAVEfmt " + struct.pack("<IHHIIHH", 16, 1, channels, rate, rate * align, align, bits))
    f.write(b"data" + struct.pack("<I", data))
    f.truncate(44 + data)
EOF
}

in="$WORK/takes"
mkdir -p "$in"
silent_wav "$in/night at 8k.wav" 8000 8 1 3725
sox -n -r 8000 -c 1 -b 16 "$in/blip.wav" synth 0.3 sine 440
sox -n -r 44100 -c 2 -b 16 "$in/take 44k.wav" synth 1.5 sine 440
sox -n -r 48000 -c 1 -b 32 -e floating-point "$in/float 48k.wav" synth 2 sine 330
sox -n -r 96000 -c 2 -b 24 "$in/hi res 96k.aiff" synth 20 sine 220
silent_wav "$in/master 192k.wav" 192000 24 2 300

# The cells as they show each file: type, length, depth, rate and size.
declare -A cells=(
    ["night at 8k.wav"]="WAV 62m5.0s 8 8k 28.4MB"
    ["blip.wav"]="WAV 0.3s 16 8k 4.7KB"
    ["take 44k.wav"]="WAV 1.5s 16 44.1k 258KB"
    ["float 48k.wav"]="WAV 2.0s 32 48k 375KB"
    ["hi res 96k.aiff"]="AIFF 20.0s 24 96k 11.0MB"
    ["master 192k.wav"]="WAV 5m0.0s 24 192k 330MB"
)
names=("night at 8k.wav" "blip.wav" "take 44k.wav" "float 48k.wav" "hi res 96k.aiff" "master 192k.wav")

# The control bar reads "Convert to:" and the choice as words of their own,
# for every choice (choose_output checks it).
mapfile -t choices < <(output_choices)
for choice in "${choices[@]}"; do
    choose_output "$choice"
done
capture control-bar-last-choice

# Alt+T opens the menu at the current (last) choice: Up and Return take the one before.
press alt+t
wait_for "the menu" 'popup_menu >/dev/null' 10
capture_screen menu-from-keys
press Up Return
wait_for "the menu to close" '! popup_menu >/dev/null' 10
capture chose-by-keys
selector_shows "${choices[-2]}" || fail "Up and Return did not choose \"${choices[-2]}\": $(ocr 30 110 280 30 | head -n1)"

# Tab brings the focus to the selector, whose menu Space opens and Escape closes.
press Tab space
wait_for "the menu after Tab and Space" 'popup_menu >/dev/null' 10
press Escape
wait_for "the menu to close after Escape" '! popup_menu >/dev/null' 10

# The table, read back cell by cell.
expect_table()
{
    local row type length depth rate size
    [ "$(table_rows)" -eq "${#names[@]}" ] || fail "the table lists $(table_rows) files, expected ${#names[@]}"
    for row in "${!names[@]}"; do
        read -r type length depth rate size <<<"${cells[${names[$row]}]}"
        expect_row "$row" "${names[$row]%.*}" "$type" "$length" "$depth" "$rate" "$size"
    done
}

paths=()
for name in "${names[@]}"; do paths+=("$in/$name"); done
drop "${paths[@]}"
sleep 1
capture table-400x600
hint_gone 600 || fail "the hint shows with files listed"
expect_table
capture_screen window-400x600

xdotool windowsize --sync "$win" 400 400 || true
sleep 0.5
[ "$(window_size "$win")" = "400x400" ] || fail "the window is $(window_size "$win"), not 400x400"
capture table-400x400
expect_table
capture_screen window-400x400

# "Convert" is green while the list has entries; "Clear all" greys it at once,
# with the pointer left where the menu was, away from the button.
button_is_green() { pixel 318 116 | awk '{ exit !($2 > 100 && $1 < 60 && $3 < 60) }'; }
button_is_grey()  { pixel 318 116 | awk '{ exit !($1 == 34 && $2 == 34 && $3 == 34) }'; }
button_is_green || fail "\"Convert\" is not green with files listed: $(pixel 318 116)"
row_menu 0 "Clear all"
capture_until cleared '[ "$(table_rows)" -eq 0 ]' || fail "the table lists $(table_rows) files after \"Clear all\""
hint_shows 400 || fail "the hint does not show after \"Clear all\": $(ocr 20 "$(hint_top 400)" 360 24 | head -n1)"
capture_screen window-empty-400x400
eval "$(xdotool getmouselocation --shell)"
pointer_over_button=$(xwininfo -id "$win" | awk -v x="$X" -v y="$Y" '/Absolute upper-left X/ { wx = $4 } /Absolute upper-left Y/ { wy = $4 }
                                                                  END { print (x >= wx + 312 && x < wx + 398 && y >= wy + 112 && y < wy + 138) }')
[ "$pointer_over_button" = 0 ] || fail "the pointer rests over \"Convert\""
button_is_grey || fail "\"Convert\" is not grey right after \"Clear all\": $(pixel 318 116)"

close_window

# On a screen scaled by 2 whose work area leaves the window short, the hint
# still shows whole.
stop_display
SCREEN=1280x1024x24 SCALE=2 start_display
start_app
win=$(app_window)
height=$(( $(window_size "$win" | cut -dx -f2) / 2 ))
wait_for "the hint at scale 2" 'capture empty-scale2 >/dev/null && hint_shows "$height" 2' 10
capture_screen window-empty-scale2
close_window
echo "texts test passed"
