#!/bin/sh
# Recognisability check of data/font: renders every glyph with lumi's own
# rasteriser and compares it with two outline fonts (see check.py).
# Arguments go to check.py, e.g. --worst /tmp/worst.png --count 50.
set -e
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
render=$("$here/buildrender.sh")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$render" glyphs "$top/data/font" "$tmp/r64.raw" 64
/usr/bin/python3 -W ignore "$here/check.py" "$tmp/r64.raw" "$@"
