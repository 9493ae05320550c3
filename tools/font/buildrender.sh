#!/bin/sh
# Builds fontrender from tools/font/fontrender.cpp and the program's own
# drawing core (src/draw); prints the path of the program. The output
# directory defaults to build-font. The font compiled into the drawing core
# (draw/blob.h) is data/font as it is now; fontrender reads the tables it
# draws from a directory anyway.
set -e
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=${1:-$top/build-font}
mkdir -p "$build"
out="$build/fontrender"
data="$build/fontdata.S"
: >"$data"
for name in codes glyphs offsets; do
    printf '  .section .rodata.lumidata_font_%s,"a"\n  .balign 16\n  .global lumidata_font_%s\n  .global lumidata_font_%s_end\nlumidata_font_%s:\n  .incbin "%s"\nlumidata_font_%s_end:\n  .byte 0\n' \
        "$name" "$name" "$name" "$name" "$top/data/font/$name.bin" "$name" >>"$data"
done
printf '  .section .note.GNU-stack,"",@progbits\n' >>"$data"
g++ -std=c++20 -O2 -Wall -Wextra -I"$top/src" "$here/fontrender.cpp" \
    "$top"/src/draw/*.cpp "$data" -lpthread -o "$out"
echo "$out"
