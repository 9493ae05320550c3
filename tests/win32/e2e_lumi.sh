#!/usr/bin/env bash
# lumi.exe end to end under Wine, on a line driven from Linux. COM7 in the
# Wine prefix is one end of a null-modem cable of pseudo-terminals
# (tests/support/ptycable.py); the Linux lumi-peer holds the other end.
#   - "连接" opens COM7 as lumi.txt names it;
#   - text from the line shows red, a typed line goes out with CR LF;
#   - a file goes each way byte for byte, with its modification time, through
#     the common file dialog one way and into the working directory the other;
#   - the window's client area has the same pixels as the Linux lumi's
#     drawing area in the same state: at the start, all of them; after the
#     text both ways, and after lines typed until the view scrolled, all but
#     the serial pane of the status bar, which names the port ("COM7" here,
#     a pseudo-terminal's path on Linux).
#
#   tests/win32/e2e_lumi.sh WINDOWS_BUILD_DIR LINUX_BUILD_DIR
#
# DISPLAY (an X server without a window manager) and WINEPREFIX (a prepared
# prefix) come from the caller, tools/windows.sh. The pictures stay in
# WINDOWS_BUILD_DIR: lumi-e2e-{start,text}-{windows,linux}.png and the
# differences lumi-e2e-{start,text}-diff.png; on failure the scratch
# directory goes to WINDOWS_BUILD_DIR/e2e-artifacts/e2e_lumi/.
[ $# = 2 ] || { echo "usage: $0 WINDOWS_BUILD_DIR LINUX_BUILD_DIR" >&2; exit 2; }
winout=$(cd "$1" && pwd) || exit 2
linuxout=$(cd "$2" && pwd) || exit 2
: "${DISPLAY:?DISPLAY must be set}" "${WINEPREFIX:?WINEPREFIX must be set}"
LUMI_BIN="$linuxout/lumi"
LUMI_BINARY_DIR=$winout          # where lib.sh keeps the artifacts of a failure
PEER_BIN="$linuxout/lumi-peer"
EXE="$winout/lumi.exe"
source "$(dirname "$0")/../e2e/lib.sh"
source "$(dirname "$0")/winlib.sh"

for f in "$LUMI_BIN" "$PEER_BIN" "$EXE"; do
  [ -x "$f" ] || [ -f "$f" ] || { echo "missing $f" >&2; exit 1; }
done
for tool in wine xdotool xwininfo import convert compare python3 iconv; do
  command -v "$tool" >/dev/null || { echo "missing $tool (tools/install-deps.sh)" >&2; exit 1; }
done

WIN_PID=""        # lumi.exe (the wine process that runs it)
SERVER_UP=""      # the prefix's server was started here
COM7="$WINEPREFIX/dosdevices/com7"

win_cleanup() {
  local rc=$?
  if [ -n "$WIN_PID" ]; then kill "$WIN_PID" 2>/dev/null; wait "$WIN_PID" 2>/dev/null; fi
  rm -f "$COM7"
  # The server ends a moment after its last program.
  [ -n "$SERVER_UP" ] && wineserver -w 2>/dev/null
  (exit "$rc")
  e2e_cleanup
}

# The caller's X server and prefix; the scratch directory is ours. The Linux
# lumi's GTK stays away from any desktop session, as in tests/e2e.
E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/lumi-e2e-win32.XXXXXX")
rm -rf "$LUMI_BINARY_DIR/e2e-artifacts/$E2E_NAME"
trap win_cleanup EXIT
trap 'exit 130' INT TERM
e2e_gtkenv
cd "$E2E_DIR" || exit 1

# --- the same steps on both platforms ----------------------------------------

RECEIVED=received.bin    # what the line says to lumi: a line of text, a line of GBK
{ printf 'hello from the peer\r\n'; printf '串口你好\r\n' | iconv -f UTF-8 -t GBK; } >"$RECEIVED"
TYPED=hello42
printf '%s\r\n' "$TYPED" >typed.want

red_in_editor() { count_color "$(lumi_shot "$1")" 0 90 850 488 FF0000; }

# The drawing area alone, once two looks a moment apart agree (the last
# presentation has reached the screen): grab_surface FILE.
surface_once() {
  local shot
  shot=$(lumi_peek) || return 1
  convert "$shot" -crop "850x578+$LUMI_X0+$LUMI_Y0" +repage "$1"
}
surface_settled() {
  surface_once "$1.a" && sleep 0.3 && surface_once "$1.b" &&
    [ "$(compare -metric AE "$1.a" "$1.b" null: 2>&1)" = 0 ]
}
grab_surface() {
  e2e_until "$E2E_TIMEOUT" surface_settled "$1" || e2e_fail "the window does not settle"
  mv "$1.b" "$1"
  rm -f "$1.a"
}

# After "连接": the line's text arrives and shows red, then a line typed into
# the text area goes out with CR LF (fromlumi names the file that collects
# what lumi sends).
text_both_ways() {
  local say=$1 fromlumi=$2 before
  before=$(red_in_editor "$3-before")
  $say <"$RECEIVED"
  shows_red() { [ "$(red_in_editor "$3-received")" -gt $((before + 200)) ]; }
  e2e_until "$E2E_TIMEOUT" shows_red "$@" || e2e_fail "$3: the line's text is not shown in red"
  lumi_click 300 300
  xdotool type --delay 40 -- "$TYPED"
  xdotool key --delay 40 Return
  e2e_until "$E2E_TIMEOUT" cmp -s typed.want "$fromlumi" ||
    e2e_fail "$3: the line got $(od -c "$fromlumi" | head -3)"
}

# Lines typed until the view has scrolled many times: each Enter on the full
# view moves its rows within the window instead of drawing them again.
scroll_lines() {
  local i
  for i in $(seq 1 20); do
    xdotool type --delay 10 -- "scroll $i $(printf '%*s' $((i % 7)) '' | tr ' ' y)"
    xdotool key Return
  done
}

# --- lumi.exe ----------------------------------------------------------------

# The cable: lumi.txt beside it names the first end, which becomes COM7;
# lumi's bytes reach the other end only once "transfer" exists, so lumi-peer
# sees nothing of the text part.
pty_cable --hold
ln -sfn "$PTY_SLAVE" "$COM7"
mkdir -p win out in
printf 'COM7 115200\r\n' >win/lumi.txt
# The prefix's server started apart, so that its messages (it also reports
# on the hangup of a line it still holds) stay out of lumi.exe's log.
wineserver -w
wineserver >wineserver.log 2>&1 && SERVER_UP=1
wine_lumi_start win
size=$LUMI_SIZE
[ "$size" = 850x578 ] || e2e_fail "lumi.exe's client area is $size, not 850x578"
e2e_until 60 lumi_pixel_is 0 0 FFFF00 || e2e_fail "lumi.exe's window shows no picture"
e2e_log "lumi.exe window $LUMI_WID at $LUMI_X0,$LUMI_Y0 on $DISPLAY"
grab_surface "$winout/lumi-e2e-start-windows.png"

# "连接" (u = 12 on an 850-pixel surface: button i centred at 72 i + 30). The
# status message is the one lumi also writes as a UTF-8 line on stderr.
# Rarely (twice in some twenty runs here, both the first run after a pause)
# the first open failed under Wine, once seen as "打开串口COM7失败！（不是串口
# 设备）": Wine took the pseudo-terminal for no serial line. lumi.exe said so
# in its status bar; a second "连接", as a user would click, must open it.
connect_answered() { grep -q '打开串口COM7\(成功\|失败\)' win.err; }
lumi_click 534 46
e2e_until "$E2E_TIMEOUT" connect_answered || e2e_fail "no answer to 连接: $(cat win.err)"
if ! grep -q '打开串口COM7成功' win.err; then
  e2e_log "the first connect failed, once more: $(grep '打开串口' win.err)"
  lumi_click 534 46
  e2e_until "$E2E_TIMEOUT" grep -q '打开串口COM7成功' win.err || e2e_fail "COM7 did not open: $(cat win.err)"
fi

cable_say() { cat >say.part && mv say.part say; }
text_both_ways cable_say fromlumi.bin windows
grab_surface "$winout/lumi-e2e-text-windows.png"
scroll_lines
grab_surface "$winout/lumi-e2e-scrolled-windows.png"

# Every byte value, and more than one transfer frame, each way.
payload() {
  python3 -c 'import os, sys; open(sys.argv[1], "wb").write(bytes(range(256)) * 9 + os.urandom(1500) + bytes(range(255, -1, -1)))' "$1"
  touch -d "$2" "$1"
}
payload out/payload.bin '2021-03-04 05:06:07'
payload out/back.bin '2019-11-12 13:14:15'

# lumi.exe → lumi-peer receive, the file chosen in the Windows dialog by its
# Z: path.
touch transfer
"$PEER_BIN" receive "$PTY_OTHER" "$E2E_DIR/in" >receive.out 2>receive.err &
PEER_PID=$!
e2e_tie "$PEER_PID"
e2e_until "$E2E_TIMEOUT" e2e_holds "$PEER_PID" "$PTY_OTHER" || e2e_fail "lumi-peer did not open $PTY_OTHER"
lumi_click 678 46                        # "发送文件"
dialog=""
find_dialog() { dialog=$(xdotool search --onlyvisible --name '^(Open|打开)$' 2>/dev/null | head -1); [ -n "$dialog" ]; }
e2e_until "$E2E_TIMEOUT" find_dialog || e2e_fail "no file dialog"
# Keys go where the pointer is, or where Wine put the focus: the dialog both ways.
eval "$(xdotool getwindowgeometry --shell "$dialog")"
xdotool mousemove --sync $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
xdotool type --delay 30 -- "Z:$(echo "$E2E_DIR/out/payload.bin" | tr / '\\')"
xdotool key --delay 40 Return
no_dialog() { ! find_dialog; }
e2e_until "$E2E_TIMEOUT" no_dialog || e2e_fail "the file dialog stayed open"
peer_done() { ! kill -0 "$PEER_PID" 2>/dev/null; }
e2e_until 60 peer_done || e2e_fail "lumi-peer received no file: $(cat receive.err)"
wait "$PEER_PID" || e2e_fail "lumi-peer receive ended with $?: $(cat receive.err)"
cmp -s out/payload.bin in/payload.bin || e2e_fail "the file lumi.exe sent arrived changed"
[ "$(stat -c %Y in/payload.bin)" = "$(stat -c %Y out/payload.bin)" ] ||
  e2e_fail "the file lumi.exe sent has the time $(stat -c %Y in/payload.bin), not $(stat -c %Y out/payload.bin)"
[ "$(printf 'payload.bin\t%s' "$(stat -c %s out/payload.bin)")" = "$(cat receive.out)" ] ||
  e2e_fail "lumi-peer printed $(cat receive.out)"

# lumi-peer send → lumi.exe, saved in its working directory. (The send ends
# with the sender's ten-second pause after the last frame.)
"$PEER_BIN" send "$PTY_OTHER" out/back.bin >send.out 2>send.err &
PEER_PID=$!
e2e_tie "$PEER_PID"
e2e_until 60 peer_done || e2e_fail "lumi-peer send did not end: $(cat send.err)"
wait "$PEER_PID" || e2e_fail "lumi-peer send ended with $?: $(cat send.err)"
cmp -s out/back.bin win/back.bin || e2e_fail "the file lumi.exe received differs: $(ls -l win)"
[ "$(stat -c %Y win/back.bin)" = "$(stat -c %Y out/back.bin)" ] ||
  e2e_fail "the file lumi.exe received has the time $(stat -c %Y win/back.bin), not $(stat -c %Y out/back.bin)"
lumi_shot windows-files >/dev/null
kill -0 "$WIN_PID" 2>/dev/null || e2e_fail "lumi.exe ended"

# lumi.exe and the cable are done with.
kill "$WIN_PID" 2>/dev/null
wait "$WIN_PID" 2>/dev/null
WIN_PID=""
touch stop
wait "$E2E_PEER_PID" 2>/dev/null
E2E_PEER_PID=""
rm -f stop "$COM7" lumi.txt
e2e_until "$E2E_TIMEOUT" eval 'ids=$(xsearch --onlyvisible --name "^lumi串口工具$") && [ -z "$ids" ]' ||
  e2e_fail "lumi.exe's window stayed"

# --- the Linux lumi in the same state ------------------------------------------

LUMI_WID=""
pty_recorder
lumi_start
[ "$LUMI_CLIENT_W"x"$LUMI_CLIENT_H" = 850x578 ] || e2e_fail "the Linux drawing area is not 850x578"
grab_surface "$winout/lumi-e2e-start-linux.png"
lumi_connect
text_both_ways peer_send peer.in linux
grab_surface "$winout/lumi-e2e-text-linux.png"
scroll_lines
grab_surface "$winout/lumi-e2e-scrolled-linux.png"

# The same pixels (lumi draws every pixel of its surface itself; the caret
# does not blink): same_pixels STATE ["X0,Y0 X1,Y1", a rectangle left out].
same_pixels() {
  local a="$winout/lumi-e2e-$1-windows.png" b="$winout/lumi-e2e-$1-linux.png" d="$winout/lumi-e2e-$1-diff.png"
  local mask=(-fill black) n
  [ -n "${2:-}" ] && mask+=(-draw "rectangle $2")
  convert "$a" "${mask[@]}" "$E2E_DIR/masked-windows.png"
  convert "$b" "${mask[@]}" "$E2E_DIR/masked-linux.png"
  n=$(compare -metric AE "$E2E_DIR/masked-windows.png" "$E2E_DIR/masked-linux.png" "$d" 2>&1)
  [ "$n" = 0 ] || e2e_fail "$1: $n pixels differ between Windows and Linux (see $d)"
}
same_pixels start
# The inside of the serial pane, top right of the status bar on an
# 850-pixel surface.
same_pixels text "570,1 848,29"
same_pixels scrolled "570,1 848,29"
e2e_pass "lumi.exe on COM7: connect, text both ways, files both ways, the Linux pixels"
