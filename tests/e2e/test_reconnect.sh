#!/usr/bin/env bash
# A port on the command line, named by a long stable link as under
# /dev/serial/by-id: lumi connects at start without reading lumi.txt, a
# typed line reaches the peer; the peer hangs up, the link is pointed at
# another program's new pty, and lumi leaves it alone: it says that this is
# not the device it had, sends nothing there and shows nothing from it. The
# message log on standard error shows the connect, the loss and the refusal.
# (Reopening the same device when it comes back is tested with stand-in
# identities in test_serial_pty: a lost pty never comes back.)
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
before=$(red_in_editor before-repoint)
touch repoint
e2e_until "$E2E_TIMEOUT" logged "串口$link不是原来的设备，未连接" || e2e_fail "no refusal: $(cat lumi.log)"

lumi_type "second line"
lumi_key Return
touch go2
# What lumi would have sent is typed before the peer's text; the peer's text
# is written to its own line only. Both must stay off: lumi has not opened it.
e2e_until "$E2E_TIMEOUT" test -e peer2.in || e2e_fail "the peer made no second pty"
lumi_shot refused >/dev/null
[ ! -s peer2.in ] || e2e_fail "the other terminal got $(od -c peer2.in | head -3)"
[ "$(red_in_editor after-repoint)" -le $((before + 50)) ] || e2e_fail "text of the other terminal is shown"
cmp -s lumi.txt lumi.txt.orig || e2e_fail "lumi.txt changed"
! grep -q lumi-not-this-one lumi.log || e2e_fail "lumi read lumi.txt"
# The log holds the three events in order, and no per-write reports.
# (A refusal is said once per device: on a busy machine another program's
# terminal may take the old /dev/pts number before the link moves, which is
# said as well.)
order=$(grep -oE "(打开串口|串口)$link(成功！|已断开|已重新连接|不是原来的设备，未连接)" lumi.log | sed "s|$link||" | uniq | tr '\n' ' ')
[ "$order" = "打开串口成功！ 串口已断开 串口不是原来的设备，未连接 " ] || e2e_fail "log order: $order"
! grep -q '发送.*个字节,' lumi.log || e2e_fail "per-write reports in the log"
e2e_pass
