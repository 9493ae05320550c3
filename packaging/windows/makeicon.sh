#!/bin/sh
# Makes lumi.ico, the Windows edition's icon, from packaging/lumi.svg: one
# image each at 16, 32, 48 and 256 pixels, each rendered from the drawing at
# its own size (not scaled from another image), 32-bit with alpha. The result
# is committed beside this script; run it again after a change to lumi.svg.
# Needs rsvg-convert (Debian: librsvg2-bin) and ImageMagick's convert.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for size in 16 32 48 256; do
  rsvg-convert -w "$size" -h "$size" -o "$tmp/$size.png" "$here/../lumi.svg"
done
# Fixed dates and no comments, so the same drawing gives the same bytes.
convert "$tmp/16.png" "$tmp/32.png" "$tmp/48.png" "$tmp/256.png" \
        -define png:exclude-chunks=date,time +set comment "$here/lumi.ico"
