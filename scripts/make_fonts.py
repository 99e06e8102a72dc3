#!/usr/bin/python3
"""Builds the four embedded Spartan MB faces from the npm package @fontsource/spartan.

Usage: make_fonts.py <unpacked package folder> <output folder>
Each weight's latin and latin-ext subsets (WOFF2) are merged into one TrueType
file whose name table says "Spartan MB" and the weight's style name.
Needs Debian's python3-fonttools (and python3-brotli for WOFF2).
"""
import os
import sys
import tempfile

from fontTools.merge import Merger
from fontTools.ttLib import TTFont

FAMILY = "Spartan MB"
WEIGHTS = [(400, "Regular"), (600, "SemiBold"), (700, "Bold"), (800, "ExtraBold")]


def unpack_woff2(path, out_path):
    font = TTFont(path)
    font.flavor = None
    font.save(out_path)


def rename(font, style, weight):
    names = font["name"]
    full = f"{FAMILY} {style}"
    postscript = f"SpartanMB-{style}"
    for name_id, text in [(1, FAMILY), (2, style), (3, f"{postscript};fontsource"),
                          (4, full), (6, postscript), (16, FAMILY), (17, style)]:
        names.setName(text, name_id, 3, 1, 0x409)
        names.setName(text, name_id, 1, 0, 0)
    font["OS/2"].usWeightClass = weight


def main(package_dir, out_dir):
    files = os.path.join(package_dir, "files")
    with tempfile.TemporaryDirectory() as tmp:
        for weight, style in WEIGHTS:
            parts = []
            for subset in ("latin", "latin-ext"):
                part = os.path.join(tmp, f"{subset}-{weight}.ttf")
                unpack_woff2(os.path.join(files, f"spartan-{subset}-{weight}-normal.woff2"), part)
                parts.append(part)
            merged = Merger().merge(parts)
            rename(merged, style, weight)
            merged.save(os.path.join(out_dir, f"SpartanMB-{style}.ttf"))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
