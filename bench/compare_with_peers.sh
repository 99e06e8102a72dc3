#!/usr/bin/env bash
# qenconvert --jobs 2 against the peer encoders run two at a time, the way a
# shell user converts a folder (xargs -P 2), on a folder of 200 five-second
# files and one of 12 four-minute files, 44.1 kHz 16-bit stereo. Prints the
# wall-clock and CPU seconds of both side by side with their ratios, and the cost
# of copying each folder (cp), the floor of opening and writing the files.
# qenconvert syncs each output to the disk before it takes its final name; the
# peers leave theirs in the page cache. So the time of a sync after the peers
# (every run starts with nothing left to write) is printed too, with the ratio
# against the peers and their sync: the cost of the same guarantee.
#
# Usage: bench/compare_with_peers.sh BUILD_DIR [WORK_DIR]
# FOLDERS="short long" and OUTPUTS="wav16 flac-medium mp3-192 ogg-192" (the
# defaults) pick rows. The generated folders are kept in WORK_DIR for the next run.
# Run by hand, never by the tests: it takes minutes and about 2 GB of disk.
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
    case $1 in
        wav16)       echo 'sox "$1" -b 16 "$2/$(basename "$1" .wav).wav"' ;;
        flac-medium) echo 'flac -4 -s -o "$2/$(basename "$1" .wav).flac" "$1"' ;;
        mp3-192)     echo 'lame --quiet --cbr -b 192 "$1" "$2/$(basename "$1" .wav).mp3"' ;;
        ogg-192)     echo 'oggenc -Q -q 6 -o "$2/$(basename "$1" .wav).ogg" "$1"' ;;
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
    "$qenconvert" --quiet --jobs $jobs --to "$choice" --out "$out" "$folder"
}

run_peers()
{
    local folder=$1 choice=$2 out=$3
    mkdir -p "$out"
    find "$folder" -name '*.wav' -print0 | xargs -0 -P $jobs -I {} sh -c "$(peer_command "$choice")" _ {} "$out"
}

make_folder "$work/short" 200 5
make_folder "$work/long" 12 240

echo "qenconvert --jobs $jobs against peers with xargs -P $jobs; $(nproc) cores, load before: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-6s %-12s %9s %9s %9s %9s %9s %7s %7s %9s\n' folder output "ours s" "ours cpu" "peers s" "peer cpu" "sync s" \
    "wall x" "cpu x" "synced x"

for folder in ${FOLDERS:-short long}; do
    rm -rf "$work/out" && mkdir -p "$work/out"
    sync
    read -r copy_wall copy_cpu < <(measure cp -r "$work/$folder" "$work/out/copy")
    read -r sync_wall sync_cpu < <(measure sync)
    printf '%-6s %-12s %9s %9s %9s %9s %9s\n' $folder "cp (floor)" "$copy_wall" "$copy_cpu" - - "$sync_wall"

    for choice in ${OUTPUTS:-wav16 flac-medium mp3-192 ogg-192}; do
        rm -rf "$work/out" && mkdir -p "$work/out" && sync
        read -r ours_wall ours_cpu < <(measure run_ours "$work/$folder" $choice "$work/out/ours")
        sync
        read -r peers_wall peers_cpu < <(measure run_peers "$work/$folder" $choice "$work/out/peers")
        read -r sync_wall sync_cpu < <(measure sync)
        [ "$(find "$work/out/ours" -type f | wc -l)" = "$(find "$work/out/peers" -type f | wc -l)" ] \
            || { echo "the output counts differ for $folder $choice" >&2; exit 1; }
        printf '%-6s %-12s %9s %9s %9s %9s %9s %7.2f %7.2f %9.2f\n' $folder $choice "$ours_wall" "$ours_cpu" "$peers_wall" \
            "$peers_cpu" "$sync_wall" "$(echo "$ours_wall / $peers_wall" | bc -l)" "$(echo "$ours_cpu / $peers_cpu" | bc -l)" \
            "$(echo "$ours_wall / ($peers_wall + $sync_wall)" | bc -l)"
    done
done

rm -rf "$work/out"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
