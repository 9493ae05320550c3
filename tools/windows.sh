#!/usr/bin/env bash
# The Windows edition, cross-built here with mingw-w64 and tested under Wine.
#   tools/windows.sh build     builds into build-windows/ and prints the path of lumi.exe
#   tools/windows.sh           builds, then runs the tests under Wine and Xvfb in a fresh WINEPREFIX
#                              (the end-to-end test also builds the Linux lumi and lumi-peer)
#   tools/windows.sh smoke     builds, then only starts lumi.exe under Wine and Xvfb and closes it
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

# The Linux side of the Windows tests, from the Linux build in build/ (the
# one tools/test.sh has made already): lumi-peer, the other end of
# lumi-peer.exe's transfer test (tests/win32/peertransfer.py) and of lumi.exe
# end to end, and lumi, whose pixels lumi.exe's are compared with.
linux="$top/build"
linuxside() {
  cmake -S "$top" -B "$linux" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$linux" -j"$jobs" --target lumi lumi-peer >&2
  export LUMI_LINUX_PEER="$linux/lumi-peer"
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

# lumi.exe under Wine: it starts, its window appears, a screenshot of the
# display is kept as build-windows/lumi-smoke.png, and Alt+F4 closes it (an
# unmodified text asks nothing).
smoke() {
  local dir="$scratch/smoke" log="$scratch/smoke.log" win="" pid i
  mkdir -p "$dir"
  (cd "$dir" && exec wine "$out/lumi.exe") >"$log" 2>&1 &
  pid=$!
  for i in $(seq 600); do
    win=$(xdotool search --name 'lumi串口工具' 2>/dev/null | head -n 1) && [ -n "$win" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$win" ]; then
    echo "smoke: the lumi window did not appear" >&2
    cat "$log" >&2
    return 1
  fi
  # The window shows once its first paint is done; wait for it to be mapped.
  for i in $(seq 300); do
    xwininfo -id "$win" 2>/dev/null | grep -q 'IsViewable' && break
    sleep 0.1
  done
  sleep 1   # the first frame reaches the X server after the map
  import -window root "$out/lumi-smoke.png"
  echo "smoke: screenshot in $out/lumi-smoke.png" >&2
  # The keyboard reaches a Wine window after a click; the click lands on the
  # text area, which only moves the caret.
  xdotool mousemove --window "$win" 300 300 click 1
  for i in $(seq 100); do
    xdotool key --window "$win" alt+F4 2>/dev/null || true
    for _ in $(seq 10); do kill -0 "$pid" 2>/dev/null || break 2; sleep 0.1; done
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "smoke: lumi.exe did not quit on Alt+F4" >&2
    kill "$pid" 2>/dev/null || true
    return 1
  fi
  wait "$pid" || { echo "smoke: lumi.exe exited with $?" >&2; cat "$log" >&2; return 1; }
  echo "smoke: lumi.exe started, showed its window and quit" >&2
}

# The zip a Windows user downloads: build-windows/lumi-<version>-windows-x86_64.zip
# holding one folder with both programs, a sample lumi.txt, the user guide
# (README.md with the documents and pictures it links to, in their folders
# so the links work) and the licences and acknowledgements of the font and
# table data. Text files in CRLF, as Windows' own editors expect.
version() {
  sed -n 's/^project(lumi VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt"
}

packagefiles=(README.md docs/protocol.md docs/architecture.md docs/screenshot-peer.png
              docs/font/font-sample.png data/font/SOURCES.md data/font/ARPHICPL.TXT
              data/ime/SOURCES.md)

package() {
  local name dir zip f
  name="lumi-$(version)-windows-x86_64"
  dir="$out/package/$name"
  zip="$out/$name.zip"
  rm -rf "$out/package" "$zip"
  mkdir -p "$dir"
  cp "$out/lumi.exe" "$out/lumi-peer.exe" "$dir/"
  printf 'COM3 115200\r\n' >"$dir/lumi.txt"
  for f in "${packagefiles[@]}"; do
    mkdir -p "$dir/$(dirname "$f")"
    case "$f" in
      *.md|*.txt|*.TXT) awk '{ sub(/\r$/, ""); printf "%s\r\n", $0 }' "$top/$f" >"$dir/$f" ;;
      *) cp "$top/$f" "$dir/$f" ;;
    esac
  done
  (cd "$out/package" && zip -q -X -r "$zip" "$name")
  rm -rf "$out/package"
  echo "$zip"
}

# lumi.exe end to end on COM7, against the Linux lumi-peer and beside the
# Linux lumi (tests/win32/e2e_lumi.sh), both from the Linux build in build/;
# then its port chooser on COM7 (tests/win32/e2e_chooser.sh).
endtoend() {
  bash "$top/tests/win32/e2e_lumi.sh" "$out" "$linux"
  bash "$top/tests/win32/e2e_chooser.sh" "$out"
}

case "$what" in
smoke)
  build
  startwine
  smoke
  ;;
build)
  build
  [ -f "$out/lumi.exe" ] && echo "$out/lumi.exe"
  ;;
test)
  build
  linuxside
  startwine
  (cd "$out" && ctest --output-on-failure -j"$jobs" --timeout 600)
  smoke
  endtoend
  bash "$top/tests/win32/package.sh" "$(package)" "$(version)"
  ;;
package)
  build
  package
  ;;
*)
  echo "usage: tools/windows.sh [build|smoke|package]" >&2
  exit 2
  ;;
esac
