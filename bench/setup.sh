#!/usr/bin/env bash
# Installs what the benchmarks need besides scripts/setup.sh's packages: the
# peer tools they time against (sox, flac, oggenc and oggdec, lame, mpg123,
# ffmpeg), GNU time for their peak memory, and bc for compare_with_peers.sh's
# ratios.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/setup.sh"
"$root/scripts/install_packages.sh" sox libsox-fmt-all flac vorbis-tools lame mpg123 ffmpeg time bc
