#!/usr/bin/env bash
# Files dragged onto the real window by an XDnD drag source from outside: the
# drop overlay while the drag hovers, the table after a drop, drags that leave,
# and every file of a drop of 100 listed.
source "$(dirname "$0")/lib.sh"

DRAG="$QEN_TEST_TOOLS/xdnd_drag"

# hover NAME PATH...: drags the paths over the window's middle, captures the
# window as NAME while the drag hovers, then lets the drag go on (drop or leave,
# as DRAG_OPTIONS say) and waits for the drag source to finish.
hover()
{
    local name=$1
    shift
    rm -f "$WORK/release" "$WORK/drag.out"
    "$DRAG" ${DRAG_OPTIONS:-} -w "$WORK/release" "$win" 200 300 "$@" >"$WORK/drag.out" 2>&1 &
    local drag_pid=$!
    BACKGROUND_PIDS+=("$drag_pid")
    wait_for "the drag to hover" 'grep -q hovering "$WORK/drag.out" || ! kill -0 $drag_pid' 20
    grep -q hovering "$WORK/drag.out" || fail "drag source: $(cat "$WORK/drag.out")"
    sleep 0.3
    capture "$name"
    touch "$WORK/release"
    wait "$drag_pid" || fail "drag source: $(cat "$WORK/drag.out")"
    sleep 0.3
}

# The overlay shows the plus (white in its middle) or the barred disc (dark bar
# in the middle, white disc above and to the right of it); the white header line
# at y 107 is veiled while an overlay is up.
expect_add_files()      { is_white 200 300 && is_dark 220 280 && ! is_white 390 107 || fail "$1: no \"Add files\" overlay"; }
expect_not_supported()  { is_dark 200 300 && is_white 220 280 && ! is_white 390 107 || fail "$1: no \"Not supported\" overlay"; }
expect_no_overlay()     { is_white 390 107 || fail "$1: an overlay is showing"; }

# The table's grey header row lies at y 143 to 167; without the table it is dark.
table_shown()           { pixel 100 155 | awk '{ exit !($1 > 120) }'; }

start_session

# Sound files with spaces and non-ASCII characters in their names and folders,
# a folder named like a sound file, and files the application does not take.
in="$WORK/in/Aufnahmen 2024 – Übung"
mkdir -p "$in/x.wav" "$WORK/in/many"
sox -n -r 44100 -c 2 -b 16 "$in/take one é.wav" synth 0.5 sine 440
sox -n -r 48000 -c 1 -b 24 "$in/Straße & co + 50%.aiff" synth 0.5 sine 220
echo "notes" > "$in/x.wav/notes.txt"
echo "notes" > "$in/notes.txt"
cp "$in/take one é.wav" "$in/LOUD.WAV"
for i in $(seq -w 1 100); do
    cp "$in/take one é.wav" "$WORK/in/many/clip $i ñ.wav"
done

capture idle
expect_no_overlay "before any drag"

# A supported set hovers with "Add files"; an unsupported one with "Not supported".
DRAG_OPTIONS=-l hover hover-supported "$in/take one é.wav" "$in/notes.txt"
expect_add_files "hovering supported files"
capture after-leave
expect_no_overlay "after the drag left"

DRAG_OPTIONS=-l hover hover-not-supported "$in/notes.txt" "$in/x.wav"
expect_not_supported "hovering a text file and a folder named x.wav holding no sound file"

DRAG_OPTIONS=-l hover hover-capital-extension "$in/LOUD.WAV"
expect_add_files "hovering LOUD.WAV"

# An unsupported drop leaves the window as it was: no table.
hover drop-not-supported "$in/notes.txt" "$in/x.wav"
capture after-unsupported-drop
expect_no_overlay "after an unsupported drop"
table_shown && fail "the table showed after an unsupported drop"

# A supported drop shows the table; 100 files at once go through as well.
hover drop-supported "$in/take one é.wav" "$in/Straße & co + 50%.aiff" "$in/notes.txt"
expect_add_files "hovering before the drop"
capture after-drop
expect_no_overlay "after the drop"
table_shown || fail "no table after the drop"

hover drop-100-files "$WORK/in/many/"*.wav
expect_add_files "hovering 100 files"
sleep 1
capture after-100-files
expect_no_overlay "after dropping 100 files"

# All 102 listed files are converted: the overlay counts them, and each leaves its output.
out="$WORK/out"
mkdir -p "$out"
click_convert
choose_folder "$out"
expect_converting 102 converting-102-files
wait_for_batch after-102-files
[ "$(ls "$out" | wc -l)" -eq 102 ] || fail "$(ls "$out" | wc -l) outputs of the 102 listed files"
for source in "$in/take one é.wav" "$in/Straße & co + 50%.aiff" "$WORK/in/many/"*.wav; do
    name=$(basename "${source%.*}")
    [ -f "$out/$name.wav" ] || fail "no output of $name"
done

kill -0 "$APP_PID" || fail "the application ended"
echo "file drop test passed"
