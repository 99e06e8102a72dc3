#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the Release build's
# whole suite under a virtual display, then the unit tests again built with
# ThreadSanitizer and with AddressSanitizer + UndefinedBehaviorSanitizer.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/setup.sh

packages=(
    # the unit tests, and the corpus they read, made by a Python script
    libgtest-dev python3
    # independent tools that make and read the tests' sound files (lame also
    # encodes the MP3 that our MP3 outputs are held against)
    sox libsox-fmt-all ffmpeg flac vorbis-tools lame
    # tags written by another program than ffmpeg, in every ID3 encoding (Debian's python3)
    python3-mutagen
    # the desktop tests: xvfb-run's authority, a window manager, the clipboard,
    # scaled desktops, screen dumps (xwd) and reading the window's text
    xauth openbox xclip xsettingsd x11-apps tesseract-ocr tesseract-ocr-eng
    # the Debian packages (cpack's dpkg-shlibdeps), their desktop entry and metainfo
    dpkg-dev file lintian desktop-file-utils appstream
    # the formatter the sources are kept in
    clang-format-14
)
scripts/install_packages.sh "${packages[@]}"

echo "== Formatting"
# Every C and C++ file as clang-format-14 lays it out, so an editor's
# format-on-save changes nothing.
git ls-files -z '*.cpp' '*.h' '*.c' | xargs -0 clang-format-14 --dry-run -Werror

jobs=$(nproc)
display_args=(-a -s "-screen 0 1280x1024x24 -nolisten tcp")

configure_and_build()
{
    local dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja "$@" > "$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; return 1; }
    cmake --build "$dir" --parallel "$jobs"
}

run_tests()
{
    local dir=$1
    shift
    xvfb-run "${display_args[@]}" ctest --test-dir "$dir" --output-on-failure --parallel "$jobs" "$@"
}

mkdir -p build

echo "== Release build, all tests"
# The tests are asked for by name: scripts/run.sh configures this build without
# them where GoogleTest was not installed yet.
configure_and_build build/release -DCMAKE_BUILD_TYPE=Release -DQEN_BUILD_TESTS=ON
run_tests build/release

sanitizer_build()
{
    local name=$1 sanitizers=$2
    echo "== $name build, unit tests"
    # Light optimisation and line tables only: the sanitizer builds compile all of
    # JUCE again, and their reports need no more than file and line.
    configure_and_build "build/$name" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQEN_SANITIZE="$sanitizers" \
                        -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
                        -DQEN_BUILD_APP=OFF -DQEN_BUILD_BENCH=OFF
    # The sweep of every output from every source, the whole corpus converted by
    # the engine, and the encoder run of many seconds are left to the Release run:
    # the same code runs in the batch tests, and the corpus is read whole, every
    # sample, by the screening's own corpus tests.
    run_tests "build/$name" -LE desktop -E "OutputSweep|LongMp3|CorpusConversion"
}

export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/tests/tsan.supp"
export ASAN_OPTIONS="halt_on_error=1 detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1 suppressions=$root/tests/ubsan.supp"

sanitizer_build tsan thread
sanitizer_build asan address,undefined

echo "All tests passed."
