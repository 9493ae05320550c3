#!/usr/bin/env bash
# lumi.exe on screens of 144 and 192 dpi (150 % and 200 %, the desktop's
# LogPixels) under Wine: the window's client area and everything in it are
# 1.5 and 2 times the 96-dpi sizes, the pixels are the Linux lumi's at the
# same scale (GDK_DPI_SCALE), and a click on a button as it is drawn there
# runs that button ("发送文件" opens its file dialog).
#
#   tests/win32/dpi_lumi.sh WINDOWS_BUILD_DIR LINUX_BUILD_DIR
#
# WINEPREFIX (a prepared prefix) comes from the caller, tools/windows.sh; its
# LogPixels is set here and put back to 96 at the end. A display of its own
# (2560 x 1600, room for the 200 % window), without a window manager. The
# pictures stay in WINDOWS_BUILD_DIR: lumi-dpi-{144,192}-{windows,linux}.png.
[ $# = 2 ] || { echo "usage: $0 WINDOWS_BUILD_DIR LINUX_BUILD_DIR" >&2; exit 2; }
winout=$(cd "$1" && pwd) || exit 2
linuxout=$(cd "$2" && pwd) || exit 2
: "${WINEPREFIX:?WINEPREFIX must be set}"
LUMI_BIN="$linuxout/lumi"
LUMI_BINARY_DIR=$winout
EXE="$winout/lumi.exe"
E2E_SCREEN=2560x1600x24
source "$(dirname "$0")/../e2e/lib.sh"
source "$(dirname "$0")/winlib.sh"

for tool in wine wineserver xdotool xwininfo import convert compare; do
  command -v "$tool" >/dev/null || { echo "missing $tool (tools/install-deps.sh)" >&2; exit 1; }
done

WIN_PID=""
setdpi() {
  # Wine takes the desktop's DPI from the user's LogPixels (winecfg's
  # "Screen resolution" writes the same value) when its server starts.
  wineserver -k 2>/dev/null; wineserver -w
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1 ||
    e2e_fail "cannot set LogPixels to $1"
  wineserver -w
}
dpi_cleanup() {
  local rc=$?
  if [ -n "$WIN_PID" ]; then kill "$WIN_PID" 2>/dev/null; wait "$WIN_PID" 2>/dev/null; fi
  setdpi 96 2>/dev/null
  (exit "$rc")
  e2e_cleanup
}
e2e_init
trap dpi_cleanup EXIT

# The drawing area alone once two looks a moment apart agree: grab W H FILE.
area_once() {
  local shot
  shot=$(lumi_peek) || return 1
  convert "$shot" -crop "$1x$2+$LUMI_X0+$LUMI_Y0" +repage "$3"
}
area_settled() {
  area_once "$1" "$2" "$3.a" && sleep 0.3 && area_once "$1" "$2" "$3.b" &&
    [ "$(compare -metric AE "$3.a" "$3.b" null: 2>&1)" = 0 ]
}
grab() {
  e2e_until "$E2E_TIMEOUT" area_settled "$@" || e2e_fail "the window does not settle"
  mv "$3.b" "$3"
  rm -f "$3.a"
}

for dpi in 144 192; do
  # The design's sizes at this scale, and the button bar's unit: eleven
  # buttons of 120 on a pitch of 144 do not fit, so the unit is the width's
  # sixty-sixth, as at 96 dpi.
  w=$(( (850 * dpi + 48) / 96 )) h=$(( (578 * dpi + 48) / 96 ))
  strip=$(( (30 * dpi + 48) / 96 )) bartop=$(( (32 * dpi + 48) / 96 )) barbottom=$(( (60 * dpi + 48) / 96 ))
  u=$(( w / 66 ))

  setdpi "$dpi"
  mkdir -p "win$dpi"
  wine_lumi_start "win$dpi"
  size=$LUMI_SIZE
  [ "$size" = "${w}x$h" ] || e2e_fail "at $dpi dpi lumi.exe's client area is $size, not ${w}x$h"
  e2e_until 60 lumi_pixel_is 0 0 FFFF00 || e2e_fail "lumi.exe's window shows no picture at $dpi dpi"
  e2e_log "lumi.exe at $dpi dpi: $size at $LUMI_X0,$LUMI_Y0"
  grab "$w" "$h" "$winout/lumi-dpi-$dpi-windows.png"
  shot="$winout/lumi-dpi-$dpi-windows.png"
  # The status strip's frame ends at its scaled bottom; the buttons begin at
  # theirs, each framed in green.
  [ "$(screenpixel "$shot" 10 "$strip")" = FFFF00 ] || e2e_fail "$dpi dpi: no strip edge at $strip"
  [ "$(screenpixel "$shot" $((u + 2)) "$bartop")" = 00FF00 ] || e2e_fail "$dpi dpi: no button top at $bartop"
  [ "$(screenpixel "$shot" $((u + 2)) "$barbottom")" = 00FF00 ] || e2e_fail "$dpi dpi: no button bottom at $barbottom"
  [ "$(screenpixel "$shot" $((u + 2)) $((bartop + 4)))" = FFFFFF ] || e2e_fail "$dpi dpi: the button's frame is too wide"

  # The Linux lumi at the same scale: the desktop's text scale is the same
  # factor, and the core draws the same picture.
  E2E_DIR_LINUX="$E2E_DIR/linux$dpi"
  mkdir -p "$E2E_DIR_LINUX"
  saved=$LUMI_WID sx=$LUMI_X0 sy=$LUMI_Y0
  (cd "$E2E_DIR_LINUX" && GDK_DPI_SCALE=$(awk "BEGIN {print $dpi / 96}") exec $E2E_TIED "$LUMI_BIN") \
    >"linux$dpi.log" 2>&1 &
  linuxpid=$!
  LUMI_PID=$linuxpid LUMI_WID=""
  linux_window() { LUMI_WID=$(xsearch --all --onlyvisible --pid "$linuxpid" --name 'lumi串口工具' | head -1); [ -n "$LUMI_WID" ]; }
  e2e_until "$E2E_TIMEOUT" linux_window || e2e_fail "no Linux lumi window at $dpi dpi"
  LUMI_CLIENT_W=$w LUMI_CLIENT_H=$h
  e2e_until "$E2E_TIMEOUT" e2e_find_origin || e2e_fail "the Linux lumi shows no picture"
  grab "$w" "$h" "$winout/lumi-dpi-$dpi-linux.png"
  kill "$linuxpid"; wait "$linuxpid" 2>/dev/null
  LUMI_PID=""
  differ=$(compare -metric AE "$winout/lumi-dpi-$dpi-windows.png" "$winout/lumi-dpi-$dpi-linux.png" null: 2>&1)
  [ "$differ" = 0 ] || e2e_fail "$dpi dpi: lumi.exe's picture differs from the Linux lumi's in $differ pixels"
  LUMI_WID=$saved LUMI_X0=$sx LUMI_Y0=$sy

  # "发送文件", the tenth button, where it is drawn: its file dialog opens.
  lumi_click $(( 9 * 6 * u + 5 * u / 2 )) $(( (bartop + barbottom) / 2 ))
  dialog=""
  find_dialog() { dialog=$(xdotool search --onlyvisible --name '^(Open|打开)$' 2>/dev/null | head -1); [ -n "$dialog" ]; }
  e2e_until "$E2E_TIMEOUT" find_dialog || e2e_fail "$dpi dpi: a click on 发送文件 opened no file dialog"
  lumi_shot "dialog-$dpi" >/dev/null
  cp "$(ls "$E2E_DIR"/[0-9]*-dialog-$dpi.png)" "$winout/lumi-dpi-$dpi-dialog.png"
  eval "$(xdotool getwindowgeometry --shell "$dialog")"
  xdotool mousemove --sync $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
  xdotool key --delay 40 Escape
  no_dialog() { ! find_dialog; }
  e2e_until "$E2E_TIMEOUT" no_dialog || e2e_fail "$dpi dpi: the file dialog stayed open"
  kill "$WIN_PID"; wait "$WIN_PID" 2>/dev/null
  WIN_PID=""
done
e2e_pass "lumi.exe at 144 and 192 dpi"
