#!/usr/bin/env bash
# qenconvert --jobs 2 against the peer encoders run two at a time, the way a
# shell user converts a folder (xargs -P 2), on a folder of 200 five-second
# files and one of 12 four-minute files, 44.1 kHz 16-bit stereo.
#
# Each row is paired: every round runs the peers, qenconvert --no-verify (the
# peers do not read their outputs back), qenconvert with its read-back, and the
# peers again; ours is set against the mean of the two peer runs around it. The
# row prints the medians of the rounds: wall-clock and CPU seconds (user and
# system of every process) and their ratios, the read-back's column beside.
# qenconvert syncs each output to the disk before it takes its final name; the
# peers leave theirs in the page cache. So the time of a sync after the peers
# (every run starts with nothing left to write) is printed too, with the wall
# ratio against the peers and their sync: the cost of the same guarantee. The
# cost of copying each folder (cp) is the floor of opening and writing the files.
#
# Usage: bench/compare_with_peers.sh BUILD_DIR [WORK_DIR]
# FOLDERS="short long", OUTPUTS (every output by default, e.g. "wav16 mp3-192")
# and ROUNDS (5) pick what runs. The generated folders are kept in WORK_DIR for
# the next run. Run by hand, never by the tests: it takes long and 2 GB of disk.
set -euo pipefail

qenconvert=$(cd "$1" && pwd)/qenconvert
work=${2:-$(mktemp -d)}
mkdir -p "$work"
work=$(cd "$work" && pwd)
jobs=2

for tool in flac lame oggenc sox xargs; do
    command -v $tool > /dev/null || { echo "needs $tool" >&2; exit 1; }
done

# Music-like material: a chord over pink noise, so that the encoders have work
# of the usual kind rather than silence.
make_folder()
{
    local folder=$1 count=$2 seconds=$3
    [ -f "$folder/.complete" ] && return
    rm -rf "$folder" && mkdir -p "$folder"
    sox -n -r 44100 -b 16 -c 2 "$folder/template.wav" synth "$seconds" pinknoise vol 0.3 \
        synth "$seconds" sine mix 220 synth "$seconds" sine mix 330 vol 0.5
    for i in $(seq -w 1 "$count"); do
        cp "$folder/template.wav" "$folder/take $i.wav"
    done
    rm "$folder/template.wav"
    touch "$folder/.complete"
}

# The peer command for one file: $1 the source, $2 the output folder.
peer_command()
{
    local name='"$2/$(basename "$1" .wav)'
    case $1 in
        wav16)       echo "sox \"\$1\" -b 16 $name.wav\"" ;;
        wav24)       echo "sox \"\$1\" -b 24 $name.wav\"" ;;
        aiff16)      echo "sox \"\$1\" -b 16 $name.aiff\"" ;;
        aiff24)      echo "sox \"\$1\" -b 24 $name.aiff\"" ;;
        mp3-*)       echo "lame --quiet --cbr -b ${1#mp3-} \"\$1\" $name.mp3\"" ;;
        ogg-128)     echo "oggenc -Q -q 4 -o $name.ogg\" \"\$1\"" ;;
        ogg-192)     echo "oggenc -Q -q 6 -o $name.ogg\" \"\$1\"" ;;
        ogg-320)     echo "oggenc -Q -q 9 -o $name.ogg\" \"\$1\"" ;;
        flac-low)    echo "flac -0 -s -o $name.flac\" \"\$1\"" ;;
        flac-medium) echo "flac -4 -s -o $name.flac\" \"\$1\"" ;;
        flac-high)   echo "flac -8 -s -o $name.flac\" \"\$1\"" ;;
    esac
}

# Runs a command, printing "wall cpu" in seconds (CPU: user and system of every process).
measure()
{
    local TIMEFORMAT='%R %U %S'
    { time "$@" > /dev/null 2>&1; } 2>&1 | awk '{ printf "%.2f %.2f\n", $1, $2 + $3 }'
}

run_ours()
{
    local folder=$1 choice=$2 out=$3
    shift 3
    "$qenconvert" --quiet --jobs $jobs --to "$choice" --out "$out" "$@" "$folder"
}

# median VALUES...: the middle value, or the mean of the middle two.
median()
{
    printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}

ratio()
{
    echo "$1 / $2" | bc -l
}

run_peers()
{
    local folder=$1 choice=$2 out=$3
    mkdir -p "$out"
    find "$folder" -name '*.wav' -print0 | xargs -0 -P $jobs -I {} sh -c "$(peer_command "$choice")" _ {} "$out"
}

make_folder "$work/short" 200 5
make_folder "$work/long" 12 240

rounds=${ROUNDS:-5}
echo "qenconvert --jobs $jobs against peers with xargs -P $jobs, medians of $rounds paired rounds; $(nproc) cores, load before: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-6s %-12s %8s %8s %8s %8s %8s %7s %7s %8s %8s %8s %8s\n' folder output "ours s" "ours cpu" "peers s" "peer cpu" "sync s" \
    "wall x" "cpu x" "synced x" "+chk s" "+chk cpu" "+chk x"

for folder in ${FOLDERS:-short long}; do
    rm -rf "$work/out" && mkdir -p "$work/out"
    sync
    read -r copy_wall copy_cpu < <(measure cp -r "$work/$folder" "$work/out/copy")
    read -r sync_wall sync_cpu < <(measure sync)
    printf '%-6s %-12s %8s %8s %8s %8s %8s\n' $folder "cp (floor)" "$copy_wall" "$copy_cpu" - - "$sync_wall"

    for choice in ${OUTPUTS:-wav16 wav24 aiff16 aiff24 mp3-128 mp3-192 mp3-320 ogg-128 ogg-192 ogg-320 flac-low flac-medium flac-high}; do
        walls=() cpus=() peer_walls=() peer_cpus=() syncs=() wall_x=() cpu_x=() synced_x=() checked_walls=() checked_cpus=() checked_x=()

        for _ in $(seq "$rounds"); do
            rm -rf "$work/out" && mkdir -p "$work/out" && sync
            read -r before_wall before_cpu < <(measure run_peers "$work/$folder" $choice "$work/out/before")
            read -r before_sync _ < <(measure sync)
            read -r ours_wall ours_cpu < <(measure run_ours "$work/$folder" $choice "$work/out/ours" --no-verify)
            sync
            read -r checked_wall checked_cpu < <(measure run_ours "$work/$folder" $choice "$work/out/checked")
            sync
            read -r after_wall after_cpu < <(measure run_peers "$work/$folder" $choice "$work/out/after")
            read -r after_sync _ < <(measure sync)
            for out in ours checked after; do
                [ "$(find "$work/out/$out" -type f | wc -l)" = "$(find "$work/out/before" -type f | wc -l)" ] \
                    || { echo "the output counts differ for $folder $choice ($out)" >&2; exit 1; }
            done

            peer_wall=$(echo "($before_wall + $after_wall) / 2" | bc -l)
            peer_cpu=$(echo "($before_cpu + $after_cpu) / 2" | bc -l)
            peer_sync=$(echo "($before_sync + $after_sync) / 2" | bc -l)
            walls+=("$ours_wall") cpus+=("$ours_cpu") peer_walls+=("$peer_wall") peer_cpus+=("$peer_cpu") syncs+=("$peer_sync")
            wall_x+=("$(ratio "$ours_wall" "$peer_wall")") cpu_x+=("$(ratio "$ours_cpu" "$peer_cpu")")
            synced_x+=("$(ratio "$ours_wall" "($peer_wall + $peer_sync)")")
            checked_walls+=("$checked_wall") checked_cpus+=("$checked_cpu") checked_x+=("$(ratio "$checked_cpu" "$peer_cpu")")
        done

        printf '%-6s %-12s %8.2f %8.2f %8.2f %8.2f %8.2f %7.2f %7.2f %8.2f %8.2f %8.2f %8.2f\n' $folder $choice \
            "$(median "${walls[@]}")" "$(median "${cpus[@]}")" "$(median "${peer_walls[@]}")" "$(median "${peer_cpus[@]}")" \
            "$(median "${syncs[@]}")" "$(median "${wall_x[@]}")" "$(median "${cpu_x[@]}")" "$(median "${synced_x[@]}")" \
            "$(median "${checked_walls[@]}")" "$(median "${checked_cpus[@]}")" "$(median "${checked_x[@]}")"
    done
done

rm -rf "$work/out"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
