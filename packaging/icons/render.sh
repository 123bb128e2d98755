#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Renders the PNG icons from the SVG sources (needs rsvg-convert, Debian
# package librsvg2-bin). The PNGs are kept in the repository, so a build does
# not need the renderer; run this after changing an SVG.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
for svg in *.svg; do
  for size in 48 256; do
    rsvg-convert -w "$size" -h "$size" -o "${svg%.svg}-$size.png" "$svg"
  done
done
