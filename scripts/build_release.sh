#!/usr/bin/env bash
# Installs what building and running need, then builds the given targets of
# the Release build in build/release.
#   scripts/build_release.sh TARGET...
# The tests are configured only where GoogleTest is installed (scripts/test.sh
# installs it), so that building the programs needs no more than setup.sh's packages.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/setup.sh

tests=OFF
pkg-config --exists gtest && tests=ON

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQEN_BUILD_TESTS=$tests > /dev/null
cmake --build build/release --parallel "$(nproc)" --target "$@"
