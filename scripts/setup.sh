#!/usr/bin/env bash
# Installs what qenConverter needs to build and run, from Debian's packages.
# What only the tests, the fuzzer or the benchmarks need is installed by the
# scripts that run them. Safe to run again: it installs only what is missing.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)

packages=(
    # build
    cmake ninja-build pkg-config g++ ccache juce-modules-source
    # libraries JUCE links on Linux, and the system codecs
    libflac-dev libmp3lame-dev libvorbis-dev libogg-dev libasound2-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev libxcomposite-dev
    libpng-dev libjpeg-dev zlib1g-dev
    # the MP3 decoder, and FFmpeg's libraries for the decoding helper
    libmpg123-dev libavformat-dev libavcodec-dev libavutil-dev libswresample-dev
    # the outputs' tags
    libtag1-dev
    # the decoding helper's system-call filter
    libseccomp-dev
    # run time: the native folder chooser
    zenity
    # the window shown without a display (scripts/capture_window.sh):
    # a virtual display, its tools, and the capture of the window
    xvfb x11-utils xdotool imagemagick
)

"$root/scripts/install_packages.sh" "${packages[@]}"
