#!/usr/bin/env bash
# Renders the PNG sizes of the application icon from trellim.svg (needs
# rsvg-convert from librsvg2-bin). The PNGs are kept in the tree so that a
# build needs no SVG renderer; run this after changing the SVG.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
for size in 16 22 24 32 48 64 128 256; do
  mkdir -p "${size}x${size}"
  rsvg-convert -w "$size" -h "$size" trellim.svg -o "${size}x${size}/trellim.png"
done
