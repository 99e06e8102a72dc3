#!/usr/bin/env bash
# Builds the Debian package from this build, unpacks it into a temporary root
# and checks it as a user would meet it: its control data, the files it
# installs, lintian's verdict, and the command-line converter run from there.
set -euo pipefail

build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*"; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" > "$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/out/qenconverter_*.deb)

# Control data: the libraries dpkg-shlibdeps found, what is loaded at run time
# declared by hand, and the encoder recommended.
depends=$(dpkg-deb -f "$deb" Depends)
for package in libc6 libstdc++6 libflac12 libvorbisenc2 libfreetype6 libasound2 \
               libx11-6 libxext6 libxcursor1 libxinerama1 libxrender1 libxrandr2 fontconfig-config zenity; do
    tr ',' '\n' <<< "$depends" | awk '{ print $1 }' | grep -qxF "$package" || fail "Depends lacks $package: $depends"
done
[ "$(dpkg-deb -f "$deb" Recommends)" = "lame" ] || fail "Recommends: $(dpkg-deb -f "$deb" Recommends)"
[ "$(dpkg-deb -f "$deb" Package)" = "qenconverter" ] || fail "package name"

# The files it installs, and nothing under /usr/local.
dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|' | sort > "$work/files"
for path in /usr/bin/qenConverter /usr/bin/qenconvert /usr/share/applications/qenConverter.desktop \
            /usr/share/icons/hicolor/scalable/apps/qenConverter.svg /usr/share/man/man1/qenconvert.1.gz \
            /usr/share/man/man1/qenConverter.1.gz /usr/share/doc/qenconverter/copyright; do
    grep -qx "$path" "$work/files" || fail "the package does not install $path"
done
! grep -q '^/usr/local' "$work/files" || fail "the package installs under /usr/local"

if command -v lintian > /dev/null; then
    lintian --fail-on error "$deb" > "$work/lintian.log" 2>&1 || { cat "$work/lintian.log"; fail "lintian reports errors"; }
fi

# Unpacked into a root of its own: the desktop entry opens the audio files and
# folders a file manager hands it, and the converter runs and converts.
dpkg-deb -x "$deb" "$work/root"
entry=$work/root/usr/share/applications/qenConverter.desktop
if command -v desktop-file-validate > /dev/null; then
    desktop-file-validate "$entry" || fail "desktop-file-validate"
fi
grep -qx 'Exec=qenConverter %F' "$entry" || fail "the desktop entry's Exec: $(grep Exec "$entry")"
for type in audio/x-wav audio/x-aiff audio/flac audio/mpeg audio/ogg; do
    grep -q "^MimeType=.*$type;" "$entry" || fail "the desktop entry does not open $type"
done

qenconvert=$work/root/usr/bin/qenconvert
"$qenconvert" --version | grep -qE '^qenconvert [0-9]+\.[0-9]+\.[0-9]+' || fail "qenconvert --version: $("$qenconvert" --version)"

sox -n -r 44100 -c 1 -b 16 "$work/tone.wav" synth 0.5 sine 440
"$qenconvert" --quiet --to flac-medium --out "$work/converted" "$work/tone.wav" || fail "the conversion"
[ "$(soxi -s "$work/converted/tone.flac")" = 22050 ] || fail "the output's length"
[ "$(soxi -c "$work/converted/tone.flac")" = 2 ] || fail "the output's channels"
echo "The package installs both programs, and its converter converts."
