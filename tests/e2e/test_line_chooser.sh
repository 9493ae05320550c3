#!/usr/bin/env bash
# The port chooser in the real window, on a pseudo-terminal. The window's
# menu (F10) holds "选择串口…", DTR and RTS, "复位目标板" and "发送BREAK".
# The chooser first opens on a lumi.txt naming a port that is not there:
# that port is listed first, marked absent, and Esc changes nothing. Then,
# with lumi.txt naming the pty: another row and back to the pty with the
# arrow keys, the rate typed (9600), two stop bits and RTS/CTS picked from
# their lists, OK: lumi.txt holds the choice and keeps its other words,
# lumi holds the pty, and the pty's settings as the kernel reports them on
# the other side are 9600 8N2 with hardware flow control. (A pseudo-
# terminal of this kernel keeps 8 data bits without parity whatever is
# asked, so 8N2 rtscts stands for a frame and a flow it keeps.) The menu's
# control-line commands then say in the status bar that a pty has no such
# lines.
source "$(dirname "$0")/lib.sh"
e2e_init
command -v python3 >/dev/null || { echo "missing python3" >&2; exit 1; }

# The other end: holds the master, names the slave in slave.name, and on
# "ask" writes the line's settings as the kernel has them (tcgetattr on the
# master reads the pair's one termios) to settings.txt.
pty_peer <<'PY'
import fcntl, os, select, struct, sys, termios
from testpty import rawpty
d = sys.argv[1]
m, s, name = rawpty()
os.close(s)
with open(os.path.join(d, "slave.name.part"), "w") as f:
    f.write(name)
os.rename(os.path.join(d, "slave.name.part"), os.path.join(d, "slave.name"))
while not os.path.exists(os.path.join(d, "stop")):
    ask = os.path.join(d, "ask")
    if os.path.exists(ask):
        # TCGETS2: the exact rate lumi set (BOTHER), which tcgetattr cannot
        # tell; struct termios2 is four flag words, the line discipline,
        # 19 control characters, then the input and output rates.
        raw = fcntl.ioctl(m, 0x802C542A, bytes(44))
        iflag, oflag, cflag, lflag = struct.unpack_from("4I", raw)
        ospeed = struct.unpack_from("I", raw, 40)[0]
        size = {termios.CS5: 5, termios.CS6: 6, termios.CS7: 7, termios.CS8: 8}[cflag & termios.CSIZE]
        parity = "N"
        if cflag & termios.PARENB:
            parity = "O" if cflag & termios.PARODD else "E"
        words = [str(ospeed), "%d%s%d" % (size, parity, 2 if cflag & termios.CSTOPB else 1)]
        if cflag & termios.CRTSCTS:
            words.append("rtscts")
        if iflag & (termios.IXON | termios.IXOFF):
            words.append("xonxoff")
        with open(os.path.join(d, "settings.part"), "w") as f:
            f.write(" ".join(words) + "\n")
        os.rename(os.path.join(d, "settings.part"), os.path.join(d, "settings.txt"))
        os.remove(ask)
    r, _, _ = select.select([m], [], [], 0.05)
    if r:
        try:
            os.read(m, 4096)   # whatever lumi sends
        except OSError:
            select.select([], [], [], 0.05)   # no slave open yet
PY
e2e_until "$E2E_TIMEOUT" test -s slave.name || e2e_fail "the peer made no pty"
pty=$(cat slave.name)
ask_settings() {
  rm -f settings.txt
  touch ask
  e2e_until "$E2E_TIMEOUT" test -s settings.txt || e2e_fail "the peer did not report the settings"
}

printf '/dev/ttyUSB7 115200 hex eol=lf\n' >lumi.txt
lumi_start
menu_open() { xsearch --onlyvisible --pid "$LUMI_PID" --class lumi | grep -v "^$LUMI_WID\$" | grep -q .; }
open_chooser() {
  lumi_key F10
  e2e_until "$E2E_TIMEOUT" menu_open || e2e_fail "F10 did not open the window's menu"
  lumi_shot menu >/dev/null
  xdotool key p
  dlg=$(lumi_window '选择串口')
  [ -n "$dlg" ] || e2e_fail "the chooser did not open"
  xdotool windowfocus --sync "$dlg" 2>/dev/null || true
  sleep 0.5   # the dialog takes its keys once it has settled
}
keys() { xdotool key --delay 120 "$@"; }

# A port that is gone: listed, marked absent; Esc leaves everything as it was.
open_chooser
lumi_shot absent >/dev/null
keys Escape
e2e_until "$E2E_TIMEOUT" lumi_nowindow '选择串口' || e2e_fail "Esc did not close the chooser"
[ "$(cat lumi.txt)" = "/dev/ttyUSB7 115200 hex eol=lf" ] || e2e_fail "Cancel changed lumi.txt: $(cat lumi.txt)"

# The pty, picked with the keys, at 9600 8N2 with RTS/CTS.
printf '%s 115200 hex eol=lf\n' "$pty" >lumi.txt
open_chooser
lumi_shot opened >/dev/null
keys Down Up                 # another row, then back to the pty, the list's first
keys alt+b ctrl+a            # the rate's entry
xdotool type --delay 60 9600
keys alt+s space Down Return   # stop bits: 2
keys alt+f space Down Return   # flow: RTS/CTS
lumi_shot chosen >/dev/null
keys alt+o
e2e_until "$E2E_TIMEOUT" lumi_nowindow '选择串口' || e2e_fail "OK did not close the chooser"
e2e_until "$E2E_TIMEOUT" e2e_holds "$LUMI_PID" "$pty" || e2e_fail "lumi did not open $pty"
[ "$(cat lumi.txt)" = "$pty 9600 8N2 rtscts hex eol=lf" ] || e2e_fail "lumi.txt holds: $(cat lumi.txt)"
ask_settings
[ "$(cat settings.txt)" = "9600 8N2 rtscts" ] || e2e_fail "the pty is set to $(cat settings.txt)"
lumi_shot connected >/dev/null

# The menu's control lines on a pty: the status bar says it has none.
lumi_key F10
e2e_until "$E2E_TIMEOUT" menu_open || e2e_fail "F10 did not open the window's menu again"
lumi_shot linemenu >/dev/null
xdotool key d
e2e_until "$E2E_TIMEOUT" grep -q '该串口不支持DTR/RTS' lumi.log || e2e_fail "DTR on a pty said: $(tail -2 lumi.log)"
lumi_key F10
e2e_until "$E2E_TIMEOUT" menu_open || e2e_fail "F10 did not open the window's menu a third time"
xdotool key b
e2e_until "$E2E_TIMEOUT" grep -q '该串口不支持BREAK' lumi.log || e2e_fail "BREAK on a pty said: $(tail -2 lumi.log)"
lumi_shot nolines >/dev/null
lumi_alive || e2e_fail "lumi ended"
e2e_pass
