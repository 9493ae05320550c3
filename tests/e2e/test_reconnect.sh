#!/usr/bin/env bash
# A port on the command line, named by a long stable link as under
# /dev/serial/by-id: lumi connects at start without reading lumi.txt, a
# typed line reaches the peer; the peer hangs up, the link is pointed at a
# new pty, lumi reconnects by itself, and typed and received text flow on
# the new line. The message log on standard error shows the connect, the
# loss and the reconnect.
source "$(dirname "$0")/lib.sh"
e2e_init
command -v python3 >/dev/null || { echo "missing python3" >&2; exit 1; }

link="$E2E_DIR/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"
mkdir -p "$(dirname "$link")"

# The peer: a first pty behind the link, recorded in peer1.in; on "hangup" it
# closes it; on "repoint" it opens a second pty and points the link at it in
# one step, recording it in peer2.in; on "go2" it sends text there.
pty_peer "$link" <<'PY'
import os, select, sys, time
from testpty import rawpty
d, link = sys.argv[1], sys.argv[2]
def point(target):
    os.symlink(target, link + ".new")
    os.replace(link + ".new", link)
def newpty():
    m, s, name = rawpty()
    os.close(s)
    return m, name
m, name = newpty()
point(name)
stage, sent = 1, False
rec = open(os.path.join(d, "peer1.in"), "wb")
def there(f): return os.path.exists(os.path.join(d, f))
while not there("stop"):
    if stage == 1 and there("hangup"):
        os.close(m); rec.close(); m = None; stage = 2
    if stage == 2 and there("repoint"):
        m, name = newpty()
        rec = open(os.path.join(d, "peer2.in"), "wb")
        point(name)
        stage = 3
    if stage == 3 and not sent and there("go2"):
        os.write(m, b"from the new line\r\n" * 4)
        sent = True
    if m is None:
        time.sleep(0.05)
        continue
    r, _, _ = select.select([m], [], [], 0.05)
    if r:
        try:
            rec.write(os.read(m, 4096)); rec.flush()
        except OSError:
            time.sleep(0.05)   # no slave open yet
PY
e2e_until "$E2E_TIMEOUT" test -L "$link" || e2e_fail "the peer made no link"
[ ${#link} -gt 40 ] || e2e_fail "the link's name is only ${#link} bytes"

# lumi.txt names another port: reading it would show.
echo "/dev/lumi-not-this-one 9600" >lumi.txt
cp lumi.txt lumi.txt.orig
lumi_start "$link" 115200

logged() { grep -Eq "^[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3} $1\$" lumi.log; }
e2e_until "$E2E_TIMEOUT" logged "打开串口$link成功！" || e2e_fail "no connect at start: $(cat lumi.log)"

lumi_type "first line"
lumi_key Return
printf 'first line\r\n' >want1.in
e2e_until "$E2E_TIMEOUT" cmp -s want1.in peer1.in || e2e_fail "the peer got $(od -c peer1.in | head -3)"

touch hangup
e2e_until "$E2E_TIMEOUT" logged "串口$link已断开" || e2e_fail "the loss is not logged: $(cat lumi.log)"
# Typed while the port is away: not sent, neither now nor by the reconnect.
lumi_type "while away"
lumi_key Return

red_in_editor() { count_color "$(lumi_shot "${1:-editor}")" 0 90 850 488 FF0000; }
before=$(red_in_editor before-reconnect)
start=$(date +%s%3N)
touch repoint
e2e_until "$E2E_TIMEOUT" logged "串口$link已重新连接" || e2e_fail "no reconnect: $(cat lumi.log)"
e2e_log "reconnected $(( $(date +%s%3N) - start )) ms after the link was re-pointed"

lumi_type "second line"
lumi_key Return
printf 'second line\r\n' >want2.in
e2e_until "$E2E_TIMEOUT" cmp -s want2.in peer2.in || e2e_fail "the new peer got $(od -c peer2.in | head -3)"

touch go2
shows_more_red() { [ "$(red_in_editor received)" -gt $((before + 200)) ]; }
e2e_until "$E2E_TIMEOUT" shows_more_red || e2e_fail "the new line's text is not shown in red"
lumi_shot reconnected >/dev/null

cmp -s lumi.txt lumi.txt.orig || e2e_fail "lumi.txt changed"
! grep -q lumi-not-this-one lumi.log || e2e_fail "lumi read lumi.txt"
# The log holds the three events in order, and no per-write reports.
order=$(grep -oE "(打开串口|串口)$link(成功！|已断开|已重新连接)" lumi.log | sed "s|$link||" | tr '\n' ' ')
[ "$order" = "打开串口成功！ 串口已断开 串口已重新连接 " ] || e2e_fail "log order: $order"
! grep -q '发送.*个字节,' lumi.log || e2e_fail "per-write reports in the log"
e2e_pass
