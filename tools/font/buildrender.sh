#!/bin/sh
# Builds fontrender from tools/font/fontrender.cpp and the program's own
# drawing core (src/draw); prints the path of the program. The output
# directory defaults to build-font.
set -e
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=${1:-$top/build-font}
mkdir -p "$build"
out="$build/fontrender"
g++ -std=c++20 -O2 -Wall -Wextra -I"$top/src" "$here/fontrender.cpp" \
    "$top"/src/draw/*.cpp -lpthread -o "$out"
echo "$out"
