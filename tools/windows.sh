#!/usr/bin/env bash
# The Windows edition, cross-built here with mingw-w64 and tested under Wine.
#   tools/windows.sh build     builds into build-windows/ and prints the path of lumi.exe
#   tools/windows.sh           builds, then runs the tests under Wine and Xvfb in a fresh WINEPREFIX
#   tools/windows.sh package   builds, then makes build-windows/lumi-<version>-windows-x86_64.zip
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out="$top/build-windows"
what=${1:-test}
jobs=$(nproc)

build() {
  cmake -S "$top" -B "$out" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DLUMI_BENCH=OFF >/dev/null
  cmake --build "$out" -j"$jobs" >&2
}

# A private X display and a fresh Wine prefix, both gone when the script ends.
# wineboot runs with the display set: a headless wineboot leaves a desktop
# process behind that serves every later window without a display driver.
startwine() {
  scratch=$(mktemp -d)
  fifo="$scratch/displayfd"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >"$scratch/xvfb.log" 2>&1 &
  xvfbpid=$!
  local num
  read -r -t 30 num <"$fifo" || { echo "Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$num"
  export WINEPREFIX="$scratch/prefix"
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="   # no Mono or Gecko installer prompts
  trap stopwine EXIT
  wineboot -i >"$scratch/wineboot.log" 2>&1
  wineserver -w
}

stopwine() {
  [ -n "${WINEPREFIX:-}" ] && wineserver -k 2>/dev/null || true
  [ -n "${xvfbpid:-}" ] && kill "$xvfbpid" 2>/dev/null || true
  [ -n "${scratch:-}" ] && rm -rf "$scratch"
}

case "$what" in
build)
  build
  [ -f "$out/lumi.exe" ] && echo "$out/lumi.exe"
  ;;
test)
  build
  startwine
  (cd "$out" && ctest --output-on-failure -j"$jobs" --timeout 600)
  ;;
*)
  echo "usage: tools/windows.sh [build|package]" >&2
  exit 2
  ;;
esac
