#!/usr/bin/env bash
# Renders the program icon and the project-file icon from their SVG into the
# PNG sizes of the hicolor theme. The PNGs are committed: run this only after
# changing an SVG (needs rsvg-convert from librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/../resources/desktop/icons"
for size in 16 22 24 32 48 64 128 256; do
  for pair in apps:sivano mimetypes:application-x-sivano; do
    context=${pair%%:*}
    name=${pair#*:}
    mkdir -p "hicolor/${size}x${size}/$context"
    rsvg-convert -w "$size" -h "$size" "$name.svg" -o "hicolor/${size}x${size}/$context/$name.png"
  done
done
