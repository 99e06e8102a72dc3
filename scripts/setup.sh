#!/usr/bin/env bash
# Installs what qenConverter needs to build, run and test, from Debian's packages.
# Safe to run again: it installs only what is missing.
set -euo pipefail

packages=(
    # build
    cmake ninja-build pkg-config g++ clang libclang-rt-14-dev ccache
    juce-modules-source juce-tools libgtest-dev
    # libraries JUCE links on Linux, and the system codecs
    libflac-dev libvorbis-dev libogg-dev libasound2-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev libxcomposite-dev
    libpng-dev libjpeg-dev zlib1g-dev
    # the MP3 decoder
    libmpg123-dev
    # run time: the MP3 encoder and the native folder chooser
    lame zenity
    # tests: a virtual display, a window manager, X tools and independent decoders
    xvfb xauth x11-utils x11-apps xdotool xclip openbox imagemagick tesseract-ocr tesseract-ocr-eng
    sox libsox-fmt-all ffmpeg flac vorbis-tools mpg123
    # tests: scaled desktops, the desktop entry, the Debian package
    xsettingsd desktop-file-utils dpkg-dev lintian
    # benchmarks: peak memory
    time
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    "${sudo_cmd[@]}" apt-get update -q
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The application finds Debian's encoder on the PATH, as a user's machine has
# it; earlier versions of this script linked it into /usr/local/bin, which is
# looked at first. That link, and only a link to Debian's encoder, goes.
if [ -L /usr/local/bin/lame ] && [ "$(readlink /usr/local/bin/lame)" = /usr/bin/lame ]; then
    "${sudo_cmd[@]}" rm /usr/local/bin/lame
fi
