#!/usr/bin/env bash
# Fuzzes our tag parsers (a tenth of the time), then the input screening, with
# libFuzzer (clang, AddressSanitizer and UndefinedBehaviorSanitizer), seeded
# with the generated test corpus, and, at
# the same time on the other core, the decoding helper with mutations of the
# corpus's files for it (scripts/fuzz_decoder.py: FFmpeg is not instrumented),
# decoded as the engine decodes them: `qen-decoder serve`, confined as it
# always runs, asked for each file, the output read through the shared ring.
#   scripts/fuzz.sh [seconds]     (default 1800)
# New inputs go to build/fuzz/found (the tag parsers': build/fuzz/tag-found); a
# crash, hang or leak is saved in build/fuzz/;
# the helper's crashes, hangs, forbidden calls and broken output in
# build/fuzz/decoder-found.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
seconds=${1:-1800}

scripts/setup.sh
# clang with libFuzzer and the sanitizers' run times; the seeds' corpus is made
# by a Python script with independent tools.
scripts/install_packages.sh clang libclang-rt-14-dev python3 sox libsox-fmt-all ffmpeg flac vorbis-tools
mkdir -p build
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQEN_BUILD_FUZZ=ON \
    -DQEN_BUILD_APP=OFF -DQEN_BUILD_TESTS=OFF -DQEN_BUILD_BENCH=OFF > build/fuzz.configure.log
cmake --build build/fuzz --target screening_fuzzer tag_fuzzer qen-decoder

# The corpus as seeds: its files only (no FIFO, which would block, no references
# or manifest), and the files kept in tests/data.
if [ ! -d build/fuzz/seeds ]; then
    python3 tests/screening/make_corpus.py build/fuzz/corpus
    mkdir -p build/fuzz/seeds
    find build/fuzz/corpus -type f ! -name '*.ref' ! -name manifest.json -exec cp {} build/fuzz/seeds/ \;
fi
cp tests/data/* build/fuzz/seeds/
mkdir -p build/fuzz/found build/fuzz/tag-found

export ASAN_OPTIONS="detect_leaks=1 allocator_may_return_null=1"
export UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1 suppressions=$root/tests/ubsan.supp"
cd build/fuzz
python3 "$root/scripts/fuzz_decoder.py" ./qen-decoder corpus/decoded decoder-found "$seconds" &
decoder_fuzz=$!
trap 'kill "$decoder_fuzz" 2>/dev/null || true' EXIT
tag_seconds=$((seconds / 10))
./tests/fuzz/tag_fuzzer -max_total_time="$tag_seconds" -max_len=65536 -timeout=10 -rss_limit_mb=1024 \
                   -print_final_stats=1 tag-found seeds
./tests/fuzz/screening_fuzzer -max_total_time="$((seconds - tag_seconds))" -max_len=65536 -timeout=10 -rss_limit_mb=1024 \
                   -print_final_stats=1 found seeds
wait "$decoder_fuzz"
