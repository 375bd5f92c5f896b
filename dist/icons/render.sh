#!/bin/sh
# Renders the hicolor PNG sizes of the application icon from its SVG (needs rsvg-convert, Debian
# package librsvg2-bin). Run after changing the SVG and commit the PNGs with it.
set -eu
cd "$(dirname "$0")"
for size in 16 22 24 32 48 64 128 256; do
  mkdir -p "hicolor/${size}x${size}/apps"
  rsvg-convert -w "$size" -h "$size" app.halvex.Halvex.svg -o "hicolor/${size}x${size}/apps/app.halvex.Halvex.png"
done
