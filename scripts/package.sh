#!/usr/bin/env bash
# Builds the Release programs and the Debian packages that hold them (qenconvert,
# qenconverter, and qenconverter-decoder when the decoder helper is built), then
# checks each with lintian, which must report no error and no warning. The .deb
# files are left in build/release.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

# cpack finds each package's dependencies with dpkg-shlibdeps and file.
scripts/install_packages.sh dpkg-dev file lintian
scripts/build_release.sh packaged
rm -f build/release/*.deb
(cd build/release && cpack -G DEB > cpack.log) || { cat build/release/cpack.log; exit 1; }

for deb in build/release/*.deb; do
    echo "Package: $deb"
    lintian --fail-on error,warning "$deb"
done
