# Shared by the desktop tests: a virtual display with a window manager, the
# application started on it, and ways to look at its window from outside.
# Source it with the application's path as $1.

set -euo pipefail
# QEN_TRACE=1 traces every command of a test, to find where a flaky step fails.
[ -n "${QEN_TRACE:-}" ] && set -x

APP="$1"
# The command line, built beside the application: it lists the output choices.
QENCONVERT="$(dirname "$APP")/qenconvert"
SHOTS="${QEN_SCREENSHOTS:-$(mktemp -d)}/$(basename "$0" .sh)"
mkdir -p "$SHOTS"
WORK=$(mktemp -d)
# The application's channel for later launches lives here, private to the test.
export XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
APP_PID=""
declare -a BACKGROUND_PIDS=()

cleanup()
{
    [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null || true
    for pid in "${BACKGROUND_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT

# fail MESSAGE: ends the test, leaving the whole screen as failure.png and
# showing what the window manager and the application printed.
fail()
{
    echo "FAIL: $*" >&2
    tail -n 20 "$WORK/openbox.log" "$WORK/app.log" 2>/dev/null >&2 || true
    if [ -n "${DISPLAY:-}" ] && timeout 10 import -window root "$SHOTS/failure.png" 2>/dev/null; then
        echo "screenshot: $SHOTS/failure.png" >&2
    fi
    exit 1
}

# Starts Xvfb on a free display, of SCREEN's size (1280x1024x24 unless set),
# and openbox on it unless NO_WM is set. With SCALE set, an XSETTINGS daemon
# serves that scale factor to applications first, as a scaled GNOME desktop does.
start_display()
{
    : > "$WORK/displayfd"
    exec 7<> "$WORK/displayfd"
    Xvfb -displayfd 8 -screen 0 "${SCREEN:-1280x1024x24}" -nolisten tcp 8>"$WORK/displayfd" >/dev/null 2>&1 &
    BACKGROUND_PIDS+=($!)
    for _ in $(seq 100); do
        [ -s "$WORK/displayfd" ] && break
        sleep 0.05
    done
    export DISPLAY=":$(head -n1 "$WORK/displayfd")"
    [ "$DISPLAY" != ":" ] || fail "Xvfb did not start"

    if [ -n "${SCALE:-}" ]; then
        echo "Gdk/WindowScalingFactor $SCALE" >"$WORK/xsettingsd.conf"
        xsettingsd -c "$WORK/xsettingsd.conf" >"$WORK/xsettingsd.log" 2>&1 &
        BACKGROUND_PIDS+=($!)
        wait_for "the desktop settings" 'dump_xsettings 2>/dev/null | grep -q "WindowScalingFactor $SCALE"'
    fi

    if [ -z "${NO_WM:-}" ]; then
        start_window_manager
        wait_for "the work area" 'xprop -root _NET_WORKAREA 2>/dev/null | grep -q ='
    fi
}

# Starts openbox and waits until it manages the screen. On a loaded machine it
# has taken longer than 20 s to come up, and once not at all in a minute with
# nothing in its log: a second start is tried before the test gives up.
start_window_manager()
{
    local attempt pid
    for attempt in 1 2; do
        openbox --sm-disable >"$WORK/openbox.log" 2>&1 &
        pid=$!
        BACKGROUND_PIDS+=("$pid")
        poll 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"' 45 && return 0
        echo "openbox is not up after 45 s ($(kill -0 "$pid" 2>/dev/null && echo running || echo exited)): $(tail -n 5 "$WORK/openbox.log")" >&2
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    fail "timed out waiting for openbox"
}

# capture_until NAME CONDITION [SECONDS]: captures the window as NAME until
# CONDITION holds of the capture; the window repaints after a click only when
# a busy machine gets to it.
capture_until()
{
    poll "capture \"$1\" >/dev/null && $2" "${3:-10}"
}

# Ends the display and what start_display started on it.
stop_display()
{
    local pid
    for pid in "${BACKGROUND_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${BACKGROUND_PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
    BACKGROUND_PIDS=()
}

# wait_for DESCRIPTION CONDITION [SECONDS]
wait_for()
{
    poll "$2" "${3:-20}" || fail "timed out waiting for $1"
}

# poll CONDITION SECONDS: whether CONDITION comes to hold within SECONDS.
poll()
{
    local deadline=$(( $(date +%s) + $2 ))
    until eval "$1"; do
        [ "$(date +%s)" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

# start_app [PATH...]: starts the application with its working folder in $WORK.
start_app()
{
    (cd "$WORK" && exec "$APP" "$@") >"$WORK/app.log" 2>&1 &
    APP_PID=$!
    wait_for "the window" 'app_window >/dev/null'
}

# find_window TITLE: the id of a mapped window titled TITLE exactly. A search
# can come back empty when another window vanishes while it runs (a menu, a
# tooltip, the chooser): it is tried a few times.
find_window()
{
    local attempt
    for attempt in 1 2 3 4 5; do
        xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1 | grep . && return 0
        sleep 0.05
    done
    return 1
}

# The id of the application's top-level window.
app_window() { find_window qenConverter; }

window_count()
{
    app_window >/dev/null || { echo 0; return; }
    xdotool search --onlyvisible --name '^qenConverter$' 2>/dev/null | wc -l
}

# Prints "WIDTHxHEIGHT" of the window's client area.
window_size()
{
    xwininfo -id "$1" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }'
}

screenshot()
{
    import -window root "$SHOTS/$1.png"
    echo "screenshot: $SHOTS/$1.png"
}

# start_session: the display, the window manager and the application, with
# the pointer away from the window, which $win names.
start_session()
{
    start_display
    start_app
    win=$(app_window)
    xdotool mousemove 5 5
    sleep 0.5
}

# Waits for the application to end and checks its exit code.
expect_exit()
{
    local code=0
    local deadline=$(( $(date +%s) + ${2:-10} ))
    while kill -0 "$APP_PID" 2>/dev/null; do
        [ "$(date +%s)" -lt "$deadline" ] || fail "the application did not end"
        sleep 0.1
    done
    wait "$APP_PID" || code=$?
    APP_PID=""
    [ "$code" -eq "$1" ] || fail "exit code $code, expected $1"
}

# close_window: closes the application's window as a user does, with the
# window manager's alt+F4, and waits for the application to end with exit code
# 0. Now and then the keys go unanswered on a display just started: they are
# pressed once more.
close_window()
{
    local attempt win
    for attempt in 1 2; do
        win=$(app_window) || break
        xdotool windowactivate --sync "$win" key --clearmodifiers alt+F4 || true
        for _ in $(seq 50); do
            kill -0 "$APP_PID" 2>/dev/null || break 2
            sleep 0.1
        done
        echo "the application runs on after alt+F4 $attempt"
    done
    expect_exit 0
}

# expect_prompt_exit CODE MILLISECONDS: waits for the application to end, which
# must happen within MILLISECONDS of the call, with exit code CODE; prints the time.
expect_prompt_exit()
{
    local start code=0 elapsed
    start=$(date +%s%N)
    while kill -0 "$APP_PID" 2>/dev/null; do
        [ $(( ($(date +%s%N) - start) / 1000000 )) -lt $(( $2 * 5 )) ] || fail "the application did not end"
        sleep 0.02
    done
    elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
    wait "$APP_PID" || code=$?
    APP_PID=""
    echo "the application ended after $elapsed ms with code $code"
    [ "$code" -eq "$1" ] || fail "exit code $code, expected $1"
    [ "$elapsed" -le "$2" ] || fail "the application took $elapsed ms to end, more than $2 ms"
}

# make_long_takes FOLDER: three mono takes of ten minutes in FOLDER, listed in
# the array long, their checksums in $WORK/sources.md5. Each converts for a few
# seconds, so that a batch can be stopped in the middle of a file.
make_long_takes()
{
    local i
    mkdir -p "$1"
    for i in 1 2 3; do
        sox -n -r 44100 -c 1 -b 16 "$1/long take $i é.wav" synth 600 sine $((200 + 100 * i))
    done
    long=("$1"/*)
    md5sum "${long[@]}" > "$WORK/sources.md5"
}

# wav_output_size SOURCE: the bytes of the 16-bit stereo WAV output of the mono SOURCE.
wav_output_size() { echo $(( $(soxi -s "$1") * 4 + 44 )); }

# partials FOLDER: the hidden partial outputs in FOLDER, one a line.
partials() { ls -A "$1" | grep '^\..*\.qenConverter-partial$' || true; }

# finals FOLDER: the files in FOLDER under a final name, one a line.
finals() { ls "$1"; }

# wait_into_partial FOLDER BYTES: waits until FOLDER holds a partial output of
# more than a tenth of BYTES, and checks that it is still short of them.
wait_into_partial()
{
    PARTIAL_FOLDER=$1
    PARTIAL_BYTES=$2
    wait_for "a partial output to grow" \
        'p=$(partials "$PARTIAL_FOLDER" | head -n1); [ -n "$p" ] && [ "$(stat -c %s "$PARTIAL_FOLDER/$p" 2>/dev/null || echo 0)" -gt $((PARTIAL_BYTES / 10)) ]' 60
    p=$(partials "$1" | head -n1)
    [ "$(stat -c %s "$1/$p")" -lt $(($2 * 9 / 10)) ] || fail "$p was written too fast to stop in the middle"
}

# capture NAME: saves the application's window (its content only) as NAME.png
# among the screenshots; pixel reads from the latest capture.
capture()
{
    CAPTURE="$SHOTS/$1.png"
    app_window >/dev/null || { echo "the window is not found at once: $(xwininfo -root -tree | grep -c qenConverter)"; \
                               wait_for "the window" 'app_window >/dev/null' 10; }
    timeout 20 import -window "$(app_window)" "$CAPTURE"
    echo "screenshot: $CAPTURE"
}

# pixel X Y: prints "R G B" (0 to 255) of the latest capture at X Y.
pixel()
{
    convert "$CAPTURE" -format "%[fx:round(255*p{$1,$2}.r)] %[fx:round(255*p{$1,$2}.g)] %[fx:round(255*p{$1,$2}.b)]" info:
}

# is_white X Y / is_dark X Y: tests a pixel of the latest capture.
is_white()
{
    pixel "$1" "$2" | awk '{ exit !($1 > 200 && $2 > 200 && $3 > 200) }'
}

is_dark()
{
    pixel "$1" "$2" | awk '{ exit !($1 < 90 && $2 < 90 && $3 < 90) }'
}

# The native folder chooser (zenity) that "Convert" opens, once it shows.
folder_chooser() { find_window "Save files to"; }

# repeat_until ACTION CONDITION WHAT: runs the command ACTION until CONDITION
# holds; an action that goes unanswered (see click) is repeated, twice at most.
repeat_until()
{
    local attempt
    for attempt in 1 2 3; do
        eval "$1"
        for _ in $(seq 50); do
            eval "$2" && return 0
            sleep 0.1
        done
        echo "no $3 after attempt $attempt of: $1"
    done
    fail "no $3 after: $1"
}

# click_window_until X Y BUTTON CONDITION WHAT: clicks the window at X Y with
# BUTTON until CONDITION holds.
click_window_until()
{
    repeat_until "xdotool mousemove --window \"\$(app_window)\" $1 $2 sleep 0.2; click $3" "$4" "$5"
}

# press KEY...: presses the keys (xdotool's names, "ctrl+q") on the
# application's window, brought to the front first as a user's hand does.
press()
{
    xdotool windowactivate --sync "$(app_window)" key --clearmodifiers "$@"
}

# Clicks "Convert" and waits for the folder chooser.
click_convert()
{
    click_window_until 355 125 1 'folder_chooser >/dev/null' "folder chooser"
    wait_for_chooser_focus
}

# Presses ctrl+Return, which stands for "Convert", and waits for the folder chooser.
press_convert()
{
    repeat_until "press ctrl+Return" 'folder_chooser >/dev/null' "folder chooser"
    wait_for_chooser_focus
}

# Waits until the window manager has given the open folder chooser the keyboard.
wait_for_chooser_focus()
{
    wait_for "the folder chooser to take the keyboard" \
             '[ "$(xdotool getactivewindow 2>/dev/null)" = "$(folder_chooser)" ]' 10
}

# choose_folder PATH: pastes the folder into the open chooser's location and
# confirms it. The chooser opens in GTK's "Recent" view, which cannot confirm
# a typed folder: alt+Home shows the home folder first. The path is pasted
# rather than typed: typing letters beyond ASCII remaps keys on the fly, and
# the chooser now and then reads such a letter as another.
choose_folder()
{
    printf '%s/' "$1" | xclip -selection clipboard -loops 0 -quiet 2>/dev/null &
    BACKGROUND_PIDS+=($!)
    xdotool windowactivate --sync "$(folder_chooser)" key --clearmodifiers alt+Home
    sleep 0.3
    xdotool key --clearmodifiers ctrl+l
    sleep 0.2
    xdotool key --clearmodifiers ctrl+a ctrl+v
    sleep 0.3
    xdotool key --clearmodifiers Return
    wait_for "the folder chooser to close" '! folder_chooser >/dev/null' 10
}

cancel_folder_chooser()
{
    xdotool windowactivate --sync "$(folder_chooser)" key --clearmodifiers Escape
    wait_for "the folder chooser to close" '! folder_chooser >/dev/null' 10
}

# brightest X Y W H: the brightest grey level (0 to 255) within an area of the latest capture.
brightest()
{
    convert "$CAPTURE" -crop "$3x$4+$1+$2" +repage -colorspace gray -format "%[fx:round(255*maxima)]" info:
}

# capture_screen NAME: saves the screen around the application's window,
# frame, popup menus and tooltips included, as NAME.png among the screenshots.
capture_screen()
{
    local geometry
    geometry=$(xwininfo -id "$(app_window)" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
                                               END { printf "440x680+%d+%d", x - 20, y - 40 }')
    import -window root -crop "$geometry" +repage "$SHOTS/$1.png"
    echo "screenshot: $SHOTS/$1.png"
}

# ocr X Y W H [TESSERACT OPTIONS]: the line of white text on a dark ground
# in an area of the latest capture, read at a few scales (small text reads
# differently at each), one reading a line. OCR_SCALES can name the scales.
ocr()
{
    local area="$3x$4+$1+$2" scale
    shift 4
    for scale in ${OCR_SCALES:-300 400 600}; do
        convert "$CAPTURE" -crop "$area" +repage -colorspace gray -negate -resize "$scale%" \
                -bordercolor white -border 20 "$WORK/ocr.png"
        tesseract "$WORK/ocr.png" - --psm 7 "$@" 2>/dev/null | head -n1
    done
}

# dots X Y W H: the number of dots on the baseline of a line of light text
# in an area of the latest capture: specks of a pixel or two whose bottom is
# level with the bottoms of the letters.
dots()
{
    convert "$CAPTURE" -crop "$3x$4+$1+$2" +repage -colorspace gray -threshold 40% \
            -define connected-components:verbose=true -connected-components 8 null: |
        awk '$NF == "gray(255)" { split($2, b, /[x+]/); n++; w[n] = b[1]; h[n] = b[2]; bottom[n] = b[4] + b[2]
                                  if (b[2] >= 5 && bottom[n] > baseline) baseline = bottom[n] }
             END { for (i = 1; i <= n; i++) count += w[i] <= 2 && h[i] <= 2 && bottom[i] >= baseline - 1
                   print count + 0 }'
}

# reads TEXT X Y W H [TESSERACT OPTIONS]: whether the area reads as TEXT
# (spaces aside) at one of the scales. A lone dash, which the text recognition
# often misses, is checked by its shape: the only light pixels form a short
# line. So are the dots between digits, which it reads as spaces in small
# type: the area has as many as TEXT, and the reading matches TEXT without them.
reads()
{
    local text=$1 scale
    shift
    if [ "$text" = - ]; then
        convert "$CAPTURE" -crop "$3x$4+$1+$2" +repage -colorspace gray -threshold 50% -format '%@' info: |
            awk -F '[x+]' '{ exit !($1 >= 3 && $1 <= 8 && $2 <= 2) }'
        return
    fi
    [ "$(dots "$@")" -eq "$(tr -cd . <<<"$text" | wc -c)" ] || return 1
    for scale in 300 400 600; do
        [ "$(OCR_SCALES=$scale ocr "$@" | tr -d ' .')" = "$(tr -d ' .' <<<"$text")" ] && return 0
    done
    return 1
}

# reads_like PATTERN X Y W H [TESSERACT OPTIONS]: whether the area's text
# matches the extended regular expression at one of the scales, spaces aside
# in both.
reads_like()
{
    local pattern=$1 scale
    shift
    for scale in 300 400 600; do
        OCR_SCALES=$scale ocr "$@" | tr -d ' ' | grep -Eiq -- "${pattern// /}" && return 0
    done
    return 1
}

# The hint the window shows while nothing is listed.
# hint_top HEIGHT: the top of the hint's first line in a window HEIGHT high:
# the icon (64) and the lines (24 and 20), 8 apart, are centred in the
# table's place below its header (from 171).
hint_top() { echo $(( 171 + ($1 - 171 - 116) / 2 + 72 )); }

# hint_shows HEIGHT [SCALE]: whether the latest capture reads both lines of
# the hint, in a window HEIGHT logical pixels high shown at SCALE. The types
# line ends "and more" where the decoding helper adds its many containers.
hint_shows()
{
    local s=${2:-1} top
    top=$(hint_top "$1")
    reads_like "^Drop audio files or folders here$" $((20 * s)) $((top * s)) $((360 * s)) $((24 * s)) &&
        reads_like "^WAV.?AIFF.?FLAC.?MP3(andOGG|.?OGGandmore)$" $((20 * s)) $(((top + 24) * s)) $((360 * s)) $((20 * s))
}

# hint_gone HEIGHT: the hint's place in the latest capture is dark.
hint_gone() { [ "$(brightest 20 "$(hint_top "$1")" 360 44)" -lt 60 ]; }

# Table rows are 22 high below the header, which ends at y 171; the columns
# are Filename 0, Type 170, Size 210, Length 260, Depth 310 and Rate 350 to 390.
row_top()   { echo $((171 + 22 * $1)); }

# reddest X Y W H: the highest red level (0 to 255) within an area of the
# latest capture; white text and the red of a failed row both reach it.
reddest()
{
    convert "$CAPTURE" -crop "$3x$4+$1+$2" +repage -channel R -separate -format "%[fx:round(255*maxima)]" info:
}

# table_rows: the number of rows of the latest capture that show a file name.
table_rows()
{
    local rows=0
    while [ "$rows" -lt 19 ] && [ "$(reddest 0 "$(( $(row_top "$rows") + 3 ))" 160 16)" -gt 200 ]; do
        rows=$((rows + 1))
    done
    echo "$rows"
}

# row_failed ROW: whether the row of the latest capture shows its file name in
# the colour of a failed file (red, no white).
row_failed()
{
    local y=$(( $(row_top "$1") + 3 ))
    [ "$(brightest 0 "$y" 160 16)" -lt 160 ] && [ "$(reddest 0 "$y" 160 16)" -gt 200 ]
}

# expect_row ROW NAME_PART TYPE LENGTH DEPTH RATE [SIZE]: the row of the
# latest capture shows a file name containing NAME_PART (ASCII: the text
# recognition reads accented letters loosely) and these properties, each
# whole, as the cells show them (the rate as "44.1k", the size as "150 MB").
expect_row()
{
    local y
    y=$(row_top "$1")
    reads_like "$2" 0 "$y" 170 22 || fail "row $1 does not show \"$2\": $(ocr 0 "$y" 170 22 | head -n1)"
    reads "$3" 170 "$y" 40 22 -c tessedit_char_whitelist=WAVIFLCMP3OG- || fail "row $1: type is not $3: $(ocr 170 "$y" 40 22 | head -n1)"
    reads "$4" 260 "$y" 50 22 -c tessedit_char_whitelist=0123456789.ms- || fail "row $1: length is not $4: $(ocr 260 "$y" 50 22 | head -n1)"
    reads "$5" 310 "$y" 40 22 -c tessedit_char_whitelist=0123456789- || fail "row $1: depth is not $5: $(ocr 310 "$y" 40 22 | head -n1)"
    reads "$6" 350 "$y" 40 22 -c tessedit_char_whitelist=0123456789.k- || fail "row $1: rate is not $6: $(ocr 350 "$y" 40 22 | head -n1)"
    [ -z "${7:-}" ] || reads "$7" 210 "$y" 50 22 -c tessedit_char_whitelist=0123456789.KMGB- ||
        fail "row $1: size is not $7: $(ocr 210 "$y" 50 22 | head -n1)"
}

# click BUTTON: presses and releases a mouse button as a hand does. The popup
# menus follow the buttons by polling, which can miss an instant click; and
# now and then a click on the virtual display goes unanswered, so the helpers
# below repeat a click whose effect does not show.
click()
{
    xdotool mousedown "$1" sleep 0.15 mouseup "$1"
}

# The popup menu the application shows, once it is on screen.
popup_menu() { find_window menu; }

# open_menu X Y BUTTON: clicks the window at X Y with BUTTON until a popup menu shows.
open_menu()
{
    click_window_until "$1" "$2" "$3" 'popup_menu >/dev/null' menu
    sleep 0.3
}

# menu_items: the screen y of the middle of each item of the open menu, top
# to bottom: the bands of rows where dark text lies on the light menu.
menu_items()
{
    local menu top
    menu=$(popup_menu) || fail "no menu open"
    top=$(xwininfo -id "$menu" | awk '/Absolute upper-left Y/ { print $4 }')
    import -window "$menu" "$WORK/menu.png"
    convert "$WORK/menu.png" -colorspace gray -threshold 40% -scale '1x!' -depth 8 gray:- | od -An -tu1 -v |
        tr -s ' ' '\n' | grep . |
        awk -v top="$top" 'BEGIN { start = -1 }
                           { y = NR - 1 }
                           $1 < 248 && start < 0 { start = y }
                           $1 >= 248 && start >= 0 { if (y - start >= 4) print top + int ((start + y - 1) / 2); start = -1 }'
}

# menu_item_ticked Y: whether the item around screen y Y of the open menu has a tick at its left.
menu_item_ticked()
{
    local menu top
    menu=$(popup_menu) || fail "no menu open"
    top=$(xwininfo -id "$menu" | awk '/Absolute upper-left Y/ { print $4 }')
    [ "$(convert "$WORK/menu.png" -crop "14x14+4+$(($1 - top - 7))" +repage -colorspace gray \
         -format '%[fx:round(255*minima)]' info:)" -lt 60 ]
}

# choose_menu_item INDEX COUNT: clicks item INDEX (from 0) of the open menu,
# which must show COUNT items, and waits for the menu to close.
choose_menu_item()
{
    local items menu x
    mapfile -t items < <(menu_items)
    [ "${#items[@]}" -eq "$2" ] || fail "the menu shows ${#items[@]} items, expected $2"
    menu=$(popup_menu)
    x=$(xwininfo -id "$menu" | awk '/Absolute upper-left X/ { x = $4 } /Width:/ { w = $2 } END { print x + int (w / 2) }')
    local attempt
    for attempt in 1 2 3; do
        xdotool mousemove "$((x + attempt))" "${items[$1]}" sleep 0.3
        click 1
        for _ in $(seq 20); do
            popup_menu >/dev/null || { sleep 0.3; return 0; }
            sleep 0.1
        done
        echo "the menu stays after click $attempt on item $1"
    done
    fail "the menu stays after clicking item $1"
}

# The output choices, in the selector's order, as the command line lists them
# (name, then text).
output_choices()
{
    "$QENCONVERT" --choices | cut -c14-
}

# choose_output TEXT: picks the output choice TEXT in the selector's popup
# menu, then checks that the selector shows it and that the menu ticks it.
choose_output()
{
    local choices index
    mapfile -t choices < <(output_choices)
    for index in "${!choices[@]}"; do
        [ "${choices[$index]}" = "$1" ] && break
    done
    [ "${choices[$index]}" = "$1" ] || fail "no output choice \"$1\""

    open_menu 150 125 1
    capture_screen "menu-for-$(tr -c 'A-Za-z0-9\n' - <<<"$1")"
    choose_menu_item "$index" "${#choices[@]}"

    capture "chose-$(tr -c 'A-Za-z0-9\n' - <<<"$1")"
    selector_shows "$1" || fail "the selector does not show \"$1\": $(ocr 30 110 280 30 | head -n1)"

    local items
    open_menu 150 125 1
    mapfile -t items < <(menu_items)
    menu_item_ticked "${items[$index]}" || fail "the menu does not tick \"$1\""
    xdotool key Escape
    wait_for "the menu to close" '! popup_menu >/dev/null' 10
}

# selector_shows TEXT: whether the latest capture's selector reads
# "Convert to:" and TEXT as words of their own, its arrow aside; letters the
# text recognition takes for digits count as those digits.
selector_shows()
{
    local expected reading
    expected=$(tr -cd 'A-Za-z0-9:()' <<<"Convert to: $1" | tr 'OoIl' '0011')
    while read -r reading; do
        [[ "$reading" =~ ^Convert\ to:\ (.*)$ ]] || continue
        reading=$(sed 's/ [^ ]$//' <<<"$reading" | tr -cd 'A-Za-z0-9:()' | tr 'OoIl' '0011')
        [ "$reading" = "$expected" ] && return 0
    done < <(ocr 30 110 280 30)
    return 1
}

# row_menu ROW ITEM: chooses ITEM ("Remove" or "Clear all") in the menu of a table row.
row_menu()
{
    open_menu 80 "$(( $(row_top "$1") + 11 ))" 3
    capture_screen "row-$1-menu"
    case "$2" in
        Remove)      choose_menu_item 0 2 ;;
        "Clear all") choose_menu_item 1 2 ;;
        *)           fail "no row menu item \"$2\"" ;;
    esac
}

# drop PATHS...: drags the paths from outside onto the window's middle and drops them.
drop()
{
    "$QEN_TEST_TOOLS/xdnd_drag" "$(app_window)" 200 300 "$@" >/dev/null || fail "the drop of $*"
}

# The box of the conversion overlay shows "Converting N / M" at y 260 to 280
# ("Checking N / M" while the output just written is read back).
overlay_text() { ocr 60 258 280 24; }

# expect_converting COUNT NAME: captures the window as NAME until the overlay
# reads "Converting N / COUNT" (or "Checking N / COUNT"); the batch must not end before.
expect_converting()
{
    local deadline=$(( $(date +%s) + 30 ))
    while capture "$2" >/dev/null; do
        reads_like "^(Converting|Checking)[0-9]+/$1\$" 60 258 280 24 && return 0
        is_white 390 107 && fail "the batch ended before the overlay read \"Converting N / $1\""
        [ "$(date +%s)" -lt "$deadline" ] || fail "the overlay does not read \"Converting N / $1\": $(overlay_text | head -n1)"
    done
}

# length_text FILE: the play length an independent decoder finds, as the table shows it.
length_text() { printf '%.1fs' "$(soxi -D "$1")"; }

# same_audio SOURCE OUTPUT: whether OUTPUT holds SOURCE's samples exactly, a
# mono source on both channels.
same_audio()
{
    local remix=()
    [ "$(soxi -c "$1")" = 1 ] && remix=(remix 1 1)
    cmp -s <(sox "$1" -t s32 - "${remix[@]}") <(sox "$2" -t s32 -)
}

# wait_for_batch NAME: waits for the conversion overlay to go, captures NAME.
wait_for_batch()
{
    BATCH_SHOT=$1
    wait_for "the batch to end" 'capture "$BATCH_SHOT" >/dev/null && is_white 390 107' "${2:-120}"
}

# hover_row ROW: rests the pointer on the row's file name until its tooltip shows.
hover_row()
{
    xdotool mousemove --window "$(app_window)" 20 $(( $(row_top "$1") + 11 )) sleep 0.1
    xdotool mousemove_relative 60 0
    wait_for "the tooltip of row $1" 'find_window tooltip >/dev/null' 10
}

# read_tooltip NAME: captures the screen as NAME and prints the text of the
# tooltip below the pointer.
read_tooltip()
{
    local shot="$SHOTS/$1.png" box X Y
    import -window root "$shot"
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
# the extended regular expression (read again while the tooltip window may
# still be painting), and closes when the pointer leaves.
expect_tooltip()
{
    local pattern=$2 shot=$3
    hover_row "$1"
    wait_for "the tooltip of row $1 to read /$2/" \
             'read_tooltip "$shot" >"$WORK/tooltip.txt"; grep -Eiq -- "$pattern" "$WORK/tooltip.txt" ||
              { echo "the tooltip reads: $(cat "$WORK/tooltip.txt")" >&2; false; }' 10
    echo "screenshot: $SHOTS/$3.png" >&2
    xdotool mousemove 5 5
    wait_for "the tooltip to close" '! find_window tooltip >/dev/null' 10
}
