#!/usr/bin/env bash
# The window opens whole, centred and drawn from its top on a tall screen, a
# short one and two scaled ones: ten starts on each, every one measured from
# outside. The first start of each keeps a screenshot of the screen.
source "$(dirname "$0")/lib.sh"

STARTS=${STARTS:-10}

# Screen size and scale factor of each configuration: 1080p at 2 leaves 960 ×
# 540 logical pixels, 1280 × 1024 at 2 leaves 512 high, both too short for 600.
configurations=("1280x1024 1" "1024x560 1" "1920x1080 2" "1280x1024 2")

# geometry WINDOW: the client area's left, top, width and height, then the
# frame's left, right, top and bottom, in physical pixels.
geometry()
{
    xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
                             /Width:/ { w = $2 } /Height:/ { h = $2 } END { printf "%d %d %d %d ", x, y, w, h }'
    xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g'
}

# column WINDOW X HEIGHT: the grey levels (0 to 255) of the window's column X
# of pixels, top to bottom, one a line.
column()
{
    xwd -silent -id "$1" | convert xwd:- -crop "1x$3+$2+0" +repage -colorspace gray -depth 8 gray:- |
        od -An -tu1 -v | tr -s ' ' '\n' | grep .
}

# drawn_from_top WINDOW SCALE HEIGHT: in the header's left margin, where no
# picture lies, the header line is white at 107 logical pixels and one logical
# pixel thick, and the darkened band below it reaches the client area's last
# row.
drawn_from_top()
{
    column "$1" $((3 * $2)) "$3" |
        awk -v line=$((107 * $2)) -v s="$2" -v last=$(($3 - 1)) -v band=$((150 * $2)) '
            { level[NR - 1] = $1 }
            END { exit !(level[line] > 200 && level[line + s - 1] > 200 && level[line - 1] < 100 && level[line + s] < 100 &&
                         level[band] > 8 && level[band] < 60 && level[last] == level[band]) }'
}

check_start()
{
    local name=$1 scale=$2 start=$3 win first cx cy cw ch left right top bottom
    local wx wy ww wh fx fy fw fh expected_height
    start_app
    win=$(app_window)
    wait_for "the frame extents" 'xprop -id "$win" _NET_FRAME_EXTENTS 2>/dev/null | grep -q ='
    first=$(geometry "$win")
    read -r cx cy cw ch left right top bottom <<<"$first"
    read -r wx wy ww wh _ < <(xprop -root _NET_WORKAREA | sed 's/.*= //; s/,//g')
    fx=$((cx - left)) fy=$((cy - top)) fw=$((cw + left + right)) fh=$((ch + top + bottom))
    local where="$name start $start: frame ${fw}x$fh at $fx,$fy in the work area ${ww}x$wh at $wx,$wy"

    [ "$fx" -ge "$wx" ] && [ "$fy" -ge "$wy" ] && [ $((fx + fw)) -le $((wx + ww)) ] && [ $((fy + fh)) -le $((wy + wh)) ] ||
        { screenshot "$name-outside"; fail "$where: not inside"; }

    local horizontal=$(((fx - wx) - (wx + ww - fx - fw))) vertical=$(((fy - wy) - (wy + wh - fy - fh)))
    [ "${horizontal#-}" -le $((2 * scale)) ] && [ "${vertical#-}" -le $((2 * scale)) ] ||
        { screenshot "$name-off-centre"; fail "$where: off centre by $horizontal, $vertical"; }

    expected_height=$(((wh - top - bottom) / scale))
    [ "$expected_height" -gt 600 ] && expected_height=600
    [ "$cw" -eq $((400 * scale)) ] && [ "$ch" -eq $((expected_height * scale)) ] ||
        { screenshot "$name-size"; fail "$where: client ${cw}x$ch, expected $((400 * scale))x$((expected_height * scale))"; }

    local attempt
    for attempt in $(seq 10); do
        drawn_from_top "$win" "$scale" "$ch" && break
        [ "$attempt" -lt 10 ] || { capture "$name-drawn"; fail "$where: not drawn from its top"; }
        sleep 0.2
    done
    [ "$start" -eq 1 ] && screenshot "$name"

    # Nothing moves the window once it shows.
    [ "$(geometry "$win")" = "$first" ] || fail "$where: moved to $(geometry "$win") after it showed"

    close_window
    echo "$where: client ${cw}x$ch at $cx,$cy"
    passed=$((passed + 1))
}

began=$(date +%s)
passed=0
for configuration in "${configurations[@]}"; do
    read -r screen scale <<<"$configuration"
    name="${screen}-scale$scale"
    SCREEN="${screen}x24"
    SCALE=""
    [ "$scale" -eq 1 ] || SCALE=$scale
    start_display
    for start in $(seq "$STARTS"); do
        check_start "$name" "$scale" "$start"
    done
    stop_display
done
[ "$passed" -eq $((STARTS * ${#configurations[@]})) ] || fail "$passed starts of $((STARTS * ${#configurations[@]})) checked"
echo "$passed starts whole, centred and drawn from the top in $(($(date +%s) - began)) s"
