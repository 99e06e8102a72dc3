#!/usr/bin/env bash
# Builds the Release programs and the Debian package that holds them both, then
# checks the package with lintian. The .deb is left in build/release.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build/release --parallel "$(nproc)"
(cd build/release && cpack -G DEB > cpack.log) || { cat build/release/cpack.log; exit 1; }

deb=$(ls -t build/release/qenconverter_*.deb | head -n 1)
echo "Package: $deb"
lintian --fail-on error "$deb"
