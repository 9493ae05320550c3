#!/bin/sh
# Do the hanzi strokes reach where the font's strokes end at large sizes?
# Draws the 200 most frequent hanzi at 48 pixels with lumi's own rasteriser
# beside AR PL UKai and prints how close the strokes come to the outline's
# stroke ends (tools/font/reach.py); the sheet goes to docs/font/font-reach.png.
set -e
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
render=$("$here/buildrender.sh")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$render" glyphs "$top/data/font" "$tmp/glyphs48.raw" 48
/usr/bin/python3 "$here/reach.py" "$tmp/glyphs48.raw" "$top/docs/font/font-reach.png"
