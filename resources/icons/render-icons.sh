#!/usr/bin/env bash
# Renders slidemint.svg into the PNG sizes that the program and the desktop use. Run it after
# changing the drawing and commit the PNGs with it (needs rsvg-convert, package librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 32 48 64 128 256; do
    rsvg-convert --width "$size" --height "$size" --output "slidemint-$size.png" slidemint.svg
done
