#!/usr/bin/env bash
# Renders the program's PNG icons from the drawn SVG. The PNGs are kept in the tree, so a build
# needs no SVG renderer; run this (needs rsvg-convert, Debian package librsvg2-bin) after a change
# of the SVG and commit what it writes.
set -euo pipefail
cd "$(dirname "$0")"
id=io.github.orbitrax.OrbiTrax
for size in 16 22 24 32 48 64 128 256; do
    rsvg-convert -w "$size" -h "$size" "../$id.svg" -o "$id-$size.png"
done
