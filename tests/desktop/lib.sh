# Shared by the desktop tests: a virtual display with a window manager, the
# application started on it, and ways to look at its window from outside.
# Source it with the application's path as $1.

set -euo pipefail

APP="$1"
SHOTS="${QEN_SCREENSHOTS:-$(mktemp -d)}/$(basename "$0" .sh)"
mkdir -p "$SHOTS"
WORK=$(mktemp -d)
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

fail()
{
    echo "FAIL: $*" >&2
    exit 1
}

# Starts Xvfb on a free display, and openbox on it unless NO_WM is set.
start_display()
{
    exec 7<> "$WORK/displayfd"
    Xvfb -displayfd 8 -screen 0 1280x1024x24 -nolisten tcp 8>"$WORK/displayfd" >/dev/null 2>&1 &
    BACKGROUND_PIDS+=($!)
    for _ in $(seq 100); do
        [ -s "$WORK/displayfd" ] && break
        sleep 0.05
    done
    export DISPLAY=":$(head -n1 "$WORK/displayfd")"
    [ "$DISPLAY" != ":" ] || fail "Xvfb did not start"

    if [ -z "${NO_WM:-}" ]; then
        openbox --sm-disable >/dev/null 2>&1 &
        BACKGROUND_PIDS+=($!)
        wait_for "openbox" 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"'
    fi
}

# wait_for DESCRIPTION CONDITION [SECONDS]
wait_for()
{
    local deadline=$(( $(date +%s) + ${3:-20} ))
    until eval "$2"; do
        [ "$(date +%s)" -lt "$deadline" ] || fail "timed out waiting for $1"
        sleep 0.1
    done
}

# Starts the application with its working folder in $WORK.
start_app()
{
    (cd "$WORK" && exec "$APP") >"$WORK/app.log" 2>&1 &
    APP_PID=$!
    wait_for "the window" 'app_window >/dev/null'
}

# The id of the application's mapped top-level window.
app_window()
{
    xdotool search --onlyvisible --name '^qenConverter$' 2>/dev/null | head -n1 | grep .
}

window_count()
{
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

# capture NAME: saves the application's window (its content only) as NAME.png
# among the screenshots; pixel reads from the latest capture.
capture()
{
    CAPTURE="$SHOTS/$1.png"
    import -window "$(app_window)" "$CAPTURE"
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
folder_chooser()
{
    xdotool search --onlyvisible --name '^Save files to$' 2>/dev/null | head -n1 | grep .
}

# Clicks "Convert" and waits for the folder chooser.
click_convert()
{
    xdotool mousemove --window "$(app_window)" 355 125 click 1
    wait_for "the folder chooser" 'folder_chooser >/dev/null' 20
    sleep 0.5
}

# choose_folder PATH: types the folder into the open chooser and confirms it.
# The chooser opens in GTK's "Recent" view, which cannot confirm a typed
# folder: alt+Home shows the home folder first.
choose_folder()
{
    xdotool windowactivate --sync "$(folder_chooser)" key --clearmodifiers alt+Home
    sleep 0.3
    xdotool key --clearmodifiers ctrl+l
    sleep 0.2
    xdotool type --delay 10 "$1/"
    sleep 0.2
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
