#!/usr/bin/env bash
# Renders the PNG artwork in Resources/ from the SVG sources in
# Resources/artwork-src/. The PNGs are committed: the build embeds them and
# does not need this script. Needs rsvg-convert (librsvg2-bin) and python3.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
src="$root/Resources/artwork-src"
out="$root/Resources"

python3 "$src/generate.py"

for svg in "$src"/*.svg; do
  name="$(basename "$svg" .svg)"
  rsvg-convert --zoom=1 --format=png --output="$out/$name.png" "$svg"
  rsvg-convert --zoom=2 --format=png --output="$out/$name@2x.png" "$svg"
  python3 "$root/scripts/png_normalise.py" "$out/$name.png" "$out/$name@2x.png"
done
