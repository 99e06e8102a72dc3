#!/usr/bin/env bash
# Renders the logo drawing into the embedded 888 x 418 RGBA PNG (needs librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/../resources"
rsvg-convert -w 888 -h 418 logo.svg -o logo.png
