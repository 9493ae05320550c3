#!/usr/bin/env bash
# lumi.exe's YMODEM under Wine against the Linux lrzsz, from the system menu:
# "YMODEM发送文件…" to rb with the file chosen in the Windows dialog, and
# "YMODEM接收文件" from sb -k into the working directory. COM7 in the Wine
# prefix is end B of tests/support/ptyrelay.py (5 ms of latency each way);
# lrzsz holds end A with the keepoutput shim (tests/interop/lrzsz.py says
# why). The progress shows in a screenshot (build-windows/lumi-e2e-modem.png).
#
#   tests/win32/e2e_modem.sh WINDOWS_BUILD_DIR LINUX_BUILD_DIR
#
# DISPLAY (an X server without a window manager) and WINEPREFIX (a prepared
# prefix) come from the caller, tools/windows.sh.
[ $# = 2 ] || { echo "usage: $0 WINDOWS_BUILD_DIR LINUX_BUILD_DIR" >&2; exit 2; }
winout=$(cd "$1" && pwd) || exit 2
linuxout=$(cd "$2" && pwd) || exit 2
: "${DISPLAY:?DISPLAY must be set}" "${WINEPREFIX:?WINEPREFIX must be set}"
LUMI_BIN="$linuxout/lumi"
LUMI_BINARY_DIR=$winout          # where lib.sh keeps the artifacts of a failure
EXE="$winout/lumi.exe"
SHIM="$linuxout/libkeepoutput.so"
source "$(dirname "$0")/../e2e/lib.sh"
source "$(dirname "$0")/winlib.sh"

for tool in wine xdotool xwininfo import convert python3 rb sb; do
  command -v "$tool" >/dev/null || { echo "missing $tool (tools/install-deps.sh)" >&2; exit 1; }
done
[ -f "$EXE" ] && [ -f "$SHIM" ] || { echo "missing $EXE or $SHIM" >&2; exit 1; }

WIN_PID=""
SERVER_UP=""
COM7="$WINEPREFIX/dosdevices/com7"

win_cleanup() {
  local rc=$?
  if [ -n "$WIN_PID" ]; then kill "$WIN_PID" 2>/dev/null; wait "$WIN_PID" 2>/dev/null; fi
  rm -f "$COM7"
  [ -n "$SERVER_UP" ] && wineserver -w 2>/dev/null
  (exit "$rc")
  e2e_cleanup
}

E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/lumi-e2e-win32-modem.XXXXXX")
rm -rf "$LUMI_BINARY_DIR/e2e-artifacts/$E2E_NAME"
trap win_cleanup EXIT
trap 'exit 130' INT TERM
cd "$E2E_DIR" || exit 1

# The relay ends when "stop" appears in the scratch directory.
python3 "$LUMI_SOURCE_DIR/tests/support/ptyrelay.py" "$E2E_DIR" --quiet --latency 5 >relay.out 2>relay.err &
E2E_PEER_PID=$!
e2e_until "$E2E_TIMEOUT" test -e ready || e2e_fail "the relay did not start: $(cat relay.err)"
A=$(cat a.port)
ln -sfn "$(cat b.port)" "$COM7"

lrzsz_start() {
  local dir=$1; shift
  (cd "$dir" && LD_PRELOAD=$SHIM exec "$@" <"$A" >"$A" 2>>"$E2E_DIR/lrzsz.err") &
  LRZ_PID=$!
  e2e_tie "$LRZ_PID"
}
lrzsz_done() { ! kill -0 "$LRZ_PID" 2>/dev/null; }

mkdir -p win in src
printf 'COM7 115200\r\n' >win/lumi.txt
python3 -c "import sys; sys.stdout.buffer.write(bytes(range(256)) * 400)" >src/send.bin
touch -d '2022-02-02 02:02:02' src/send.bin
head -c 90001 /dev/urandom >src/get.bin

wineserver -w
wineserver >wineserver.log 2>&1 && SERVER_UP=1
wine_lumi_start win
e2e_until 60 lumi_pixel_is 0 0 FFFF00 || e2e_fail "lumi.exe's window shows no picture"

# "连接"; a first open that Wine refuses now and then is tried once more, as
# in e2e_lumi.sh.
connect_answered() { grep -q '打开串口COM7\(成功\|失败\)' win.err; }
lumi_click 534 46
e2e_until "$E2E_TIMEOUT" connect_answered || e2e_fail "no answer to 连接: $(cat win.err)"
if ! grep -q '打开串口COM7成功' win.err; then
  lumi_click 534 46
  e2e_until "$E2E_TIMEOUT" grep -q '打开串口COM7成功' win.err || e2e_fail "COM7 did not open: $(cat win.err)"
fi

# The system menu: Alt+Space opens it with its first item chosen; Up from
# there wraps to the last item, "关于 lumi", and the transfers lie just
# above it, counted from the bottom (the system's own items above them
# differ from system to system).
said() { grep -qF "$1" win.err; }
sysmenu_item() {
  lumi_click 300 300
  xdotool key alt+space
  sleep 1   # the menu takes its keys once it is open
  local i
  for ((i = 0; i < $1; i++)); do xdotool key Up; sleep 0.1; done
  xdotool key Return
}
UP_YRECEIVE=2
UP_YSEND=4

# --- YMODEM send to rb ----------------------------------------------------------
lrzsz_start in rb
sysmenu_item $UP_YSEND
dialog=""
find_dialog() { dialog=$(xdotool search --onlyvisible --name '^(Open|打开)$' 2>/dev/null | head -1); [ -n "$dialog" ]; }
e2e_until "$E2E_TIMEOUT" find_dialog || e2e_fail "no file dialog (the menu: $(tail -2 win.err))"
eval "$(xdotool getwindowgeometry --shell "$dialog")"
xdotool mousemove --sync $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
xdotool type --delay 30 -- "Z:$(echo "$E2E_DIR/src/send.bin" | tr / '\\')"
xdotool key --delay 40 Return
half() { [ "$(stat -c %s ba.bin 2>/dev/null || echo 0)" -gt 50000 ]; }
e2e_until 90 half || e2e_fail "the send did not get going: $(tail -3 win.err)"
import -window root "$winout/lumi-e2e-modem.png"
e2e_until 120 lrzsz_done || e2e_fail "rb did not finish: $(tail -3 lrzsz.err)"
wait "$LRZ_PID" || e2e_fail "rb failed: $(tail -3 lrzsz.err)"
cmp -s src/send.bin in/send.bin || e2e_fail "rb got a different file"
[ "$(stat -c %Y in/send.bin)" = "$(stat -c %Y src/send.bin)" ] || e2e_fail "rb set another time"
e2e_until 60 said "YMODEM发送文件send.bin完毕：102400字节" || e2e_fail "no end of the send: $(tail -3 win.err)"

# --- YMODEM receive from sb -k ----------------------------------------------------
lrzsz_start src sb -k get.bin
sysmenu_item $UP_YRECEIVE
e2e_until 120 lrzsz_done || e2e_fail "sb did not finish: $(tail -3 lrzsz.err) $(tail -3 win.err)"
wait "$LRZ_PID" || e2e_fail "sb failed: $(tail -3 lrzsz.err)"
e2e_until 60 said "YMODEM接收文件get.bin成功：90001字节" || e2e_fail "no end of the receive: $(tail -3 win.err)"
cmp -s src/get.bin win/get.bin || e2e_fail "lumi.exe received a different file"
lumi_shot windows-modem >/dev/null
kill -0 "$WIN_PID" 2>/dev/null || e2e_fail "lumi.exe ended"
e2e_pass "lumi.exe on COM7: YMODEM to rb and from sb -k"
