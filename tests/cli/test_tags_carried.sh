#!/usr/bin/env bash
# Tags carried from every kind of tagged source to every output family, read
# back by mutagen and ffprobe (the script says what it checks). Debian's
# python3, which has mutagen.
exec /usr/bin/python3 "$(dirname "$0")/tags_carried.py" "$1"
