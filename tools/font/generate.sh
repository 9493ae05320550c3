#!/bin/sh
# Regenerates data/font/codes.bin and data/font/glyphs.bin from the source
# packages (install them first with tools/font/install-deps.sh). With the
# package versions of tools/font/versions.txt the output is byte for byte the
# committed font.
set -e
here=$(cd "$(dirname "$0")" && pwd)
if [ ! -f "$here/node_modules/hanzi-writer-data/package.json" ]; then
    echo "hanzi-writer-data is missing: run tools/font/install-deps.sh" >&2
    exit 1
fi
grep -v '^#' "$here/versions.txt" | while read -r pkg want; do
    case $pkg in
    npm:*) have=$(sed -n 's/.*"version": *"\([^"]*\)".*/\1/p' "$here/node_modules/${pkg#npm:}/package.json") ;;
    *) have=$(dpkg-query -W -f '${Version}' "$pkg" 2>/dev/null || echo none) ;;
    esac
    [ "$have" = "$want" ] || echo "note: $pkg is $have, the font was made with $want" >&2
done
exec /usr/bin/python3 "$here/genfont.py"
