#!/bin/sh
# Draws the contact sheet of data/font with lumi's own rasteriser:
# docs/font/font-sheet.png (all glyphs) and docs/font/font-sample.png (a crop).
set -e
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
render=$("$here/buildrender.sh")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$render" sheet "$top/data/font" "$tmp/sheet.pgm"
/usr/bin/python3 "$here/sheet.py" "$tmp/sheet.pgm" "$top/docs/font"
ls -l "$top/docs/font"
