#!/usr/bin/env bash
# The port chooser of lumi.exe under Wine: the system menu (Alt+Space) holds
# "选择串口…" and the line's commands; the chooser opens on lumi.txt's choice
# (COM7, a pseudo-terminal linked into the prefix) with the machine's ports;
# the rate typed, two stop bits and RTS/CTS picked with the keys, Enter:
# lumi.txt holds the choice with its other words kept, and the pty is set to
# 9600 8N2 with hardware flow control as the kernel reports it on the other
# side. Screenshots stay in WINDOWS_BUILD_DIR: lumi-chooser-{menu,open,chosen}.png.
#
#   tests/win32/e2e_chooser.sh WINDOWS_BUILD_DIR
#
# DISPLAY (an X server without a window manager) and WINEPREFIX (a prepared
# prefix) come from the caller, tools/windows.sh.
[ $# = 1 ] || { echo "usage: $0 WINDOWS_BUILD_DIR" >&2; exit 2; }
winout=$(cd "$1" && pwd) || exit 2
: "${DISPLAY:?DISPLAY must be set}" "${WINEPREFIX:?WINEPREFIX must be set}"
LUMI_BINARY_DIR=$winout
EXE="$winout/lumi.exe"
source "$(dirname "$0")/../e2e/lib.sh"
source "$(dirname "$0")/winlib.sh"
for tool in wine xdotool xwininfo import python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool (tools/install-deps.sh)" >&2; exit 1; }
done
[ -f "$EXE" ] || { echo "missing $EXE" >&2; exit 1; }

WIN_PID=""
COM7="$WINEPREFIX/dosdevices/com7"
win_cleanup() {
  local rc=$?
  if [ -n "$WIN_PID" ]; then kill "$WIN_PID" 2>/dev/null; wait "$WIN_PID" 2>/dev/null; fi
  rm -f "$COM7"
  wineserver -w 2>/dev/null
  (exit "$rc")
  e2e_cleanup
}
E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/lumi-e2e-win32-chooser.XXXXXX")
rm -rf "$LUMI_BINARY_DIR/e2e-artifacts/$E2E_NAME"
trap win_cleanup EXIT
trap 'exit 130' INT TERM
cd "$E2E_DIR" || exit 1

# The dialog's font links to a CJK font of the Linux side, as Windows links
# its UI font to one, so that the screenshots show the Chinese texts.
cjk=$(fc-match -f '%{file}|%{family[0]}' 'sans:lang=zh-cn' 2>/dev/null)
if [ -n "$cjk" ] && fc-list :lang=zh-cn file | grep -qF "${cjk%%|*}"; then
  wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' /v Tahoma \
    /t REG_MULTI_SZ /d "$(basename "${cjk%%|*}"),${cjk#*|}" /f >/dev/null 2>&1
fi

# The other end of COM7: reports the line's settings (TCGETS2 on the master,
# the exact rate included) to settings.txt whenever "ask" appears.
pty_peer <<'PY'
import fcntl, os, select, struct, sys, termios
from testpty import rawpty
d = sys.argv[1]
m, s, name = rawpty()
os.close(s)
with open(os.path.join(d, "slave.part"), "w") as f:
    f.write(name)
os.rename(os.path.join(d, "slave.part"), os.path.join(d, "slave.name"))
while not os.path.exists(os.path.join(d, "stop")):
    if os.path.exists(os.path.join(d, "ask")):
        raw = fcntl.ioctl(m, 0x802C542A, bytes(44))
        iflag, oflag, cflag, lflag = struct.unpack_from("4I", raw)
        speed = struct.unpack_from("I", raw, 40)[0]
        size = {termios.CS5: 5, termios.CS6: 6, termios.CS7: 7, termios.CS8: 8}[cflag & termios.CSIZE]
        parity = "N" if not cflag & termios.PARENB else ("O" if cflag & termios.PARODD else "E")
        words = [str(speed), "%d%s%d" % (size, parity, 2 if cflag & termios.CSTOPB else 1)]
        if cflag & termios.CRTSCTS:
            words.append("rtscts")
        if iflag & (termios.IXON | termios.IXOFF):
            words.append("xonxoff")
        with open(os.path.join(d, "settings.part"), "w") as f:
            f.write(" ".join(words) + "\n")
        os.rename(os.path.join(d, "settings.part"), os.path.join(d, "settings.txt"))
        os.remove(os.path.join(d, "ask"))
    r, _, _ = select.select([m], [], [], 0.05)
    if r:
        try:
            os.read(m, 4096)
        except OSError:
            select.select([], [], [], 0.05)   # no slave open yet
PY
e2e_until "$E2E_TIMEOUT" test -s slave.name || e2e_fail "the peer made no pty"
ln -sfn "$(cat slave.name)" "$COM7"
mkdir -p win
printf 'COM7 115200 hex eol=lf\r\n' >win/lumi.txt
wineserver -w
wine_lumi_start win
e2e_until 60 lumi_pixel_is 0 0 FFFF00 || e2e_fail "lumi.exe's window shows no picture"

# The system menu: the keyboard reaches a Wine window after a click.
chooser=""
find_chooser() { chooser=$(xdotool search --onlyvisible --name '^选择串口$' 2>/dev/null | head -1); [ -n "$chooser" ]; }
for try in 1 2 3; do
  xdotool mousemove --window "$LUMI_WID" 300 300 click 1
  xdotool key --window "$LUMI_WID" alt+space
  sleep 1   # the menu draws itself
  import -window root "$winout/lumi-chooser-menu.png"
  xdotool key p
  e2e_until 10 find_chooser && break
done
[ -n "$chooser" ] || e2e_fail "the chooser did not open from the system menu"
# Wine draws the dialog's controls a moment after the window maps.
settled() {
  local a b
  a=$(import -window root png:- | md5sum)
  sleep 0.5
  b=$(import -window root png:- | md5sum)
  [ "$a" = "$b" ]
}
e2e_until "$E2E_TIMEOUT" settled || e2e_fail "the chooser does not settle"
import -window root "$winout/lumi-chooser-open.png"
e2e_log "the chooser opened: $winout/lumi-chooser-open.png"

eval "$(xdotool getwindowgeometry --shell "$chooser")"
xdotool mousemove --sync $((X + WIDTH / 2)) $((Y + 20))
keys() { xdotool key --delay 150 "$@"; }
keys alt+b
xdotool type --delay 60 9600
keys alt+s Down alt+f Down
import -window root "$winout/lumi-chooser-chosen.png"
keys Return
no_chooser() { ! find_chooser; }
e2e_until "$E2E_TIMEOUT" no_chooser || e2e_fail "Enter did not close the chooser"
e2e_until "$E2E_TIMEOUT" grep -q '打开串口COM7成功' win.err || e2e_fail "COM7 did not open: $(cat win.err)"
[ "$(tr -d '\r' <win/lumi.txt)" = "COM7 9600 8N2 rtscts hex eol=lf" ] || e2e_fail "lumi.txt holds: $(cat win/lumi.txt)"
grep -q $'\r$' win/lumi.txt || e2e_fail "lumi.txt lost its CR LF"
rm -f settings.txt
touch ask
e2e_until "$E2E_TIMEOUT" test -s settings.txt || e2e_fail "the peer did not report the settings"
[ "$(cat settings.txt)" = "9600 8N2 rtscts" ] || e2e_fail "COM7 is set to $(cat settings.txt)"
e2e_pass
