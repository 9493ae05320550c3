#!/bin/sh
# Regenerates data/font/codes.bin and data/font/glyphs.bin from the source
# packages (install them first with tools/font/install-deps.sh).
set -e
here=$(cd "$(dirname "$0")" && pwd)
if [ ! -f "$here/node_modules/hanzi-writer-data/package.json" ]; then
    echo "hanzi-writer-data is missing: run tools/font/install-deps.sh" >&2
    exit 1
fi
exec /usr/bin/python3 "$here/genfont.py"
