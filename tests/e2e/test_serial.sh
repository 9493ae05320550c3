#!/usr/bin/env bash
# The real window on a pseudo-terminal: "连接" opens the port named in
# lumi.txt, the peer's text shows in red in the editor, and a line typed on
# the keyboard arrives at the peer with CR LF.
source "$(dirname "$0")/lib.sh"
e2e_init
command -v python3 >/dev/null || { echo "missing python3" >&2; exit 1; }

# The peer holds the master side; lumi.txt names the slave. It sends its text
# once the file "go" appears and records every byte from lumi in peer.in.
python3 - "$E2E_DIR" "$LUMI_SOURCE_DIR/tests/support" <<'PY' >"$E2E_DIR/peer.log" 2>&1 &
import os, select, sys, time
d = sys.argv[1]
sys.path.insert(0, sys.argv[2])
from testpty import rawpty
# Raw before lumi opens the slave: bytes that arrive before lumi has set the
# line up are neither echoed back nor changed.
m, s, name = rawpty()
os.close(s)
with open(os.path.join(d, "lumi.txt"), "w") as f:
    f.write(name + " 115200\n")
sent = False
with open(os.path.join(d, "peer.in"), "wb") as rec:
    while not os.path.exists(os.path.join(d, "stop")):
        if not sent and os.path.exists(os.path.join(d, "go")):
            os.write(m, b"hello from the peer\r\n" + "串口你好".encode("gbk") + b"\r\n")
            sent = True
        r, _, _ = select.select([m], [], [], 0.05)
        if r:
            try:
                rec.write(os.read(m, 4096))
                rec.flush()
            except OSError:
                time.sleep(0.05)   # no slave open yet
PY
PEER_PID=$!
trap 'rc=$?; touch "$E2E_DIR/stop" 2>/dev/null; wait $PEER_PID 2>/dev/null; (exit $rc); e2e_cleanup' EXIT

e2e_until "$E2E_TIMEOUT" test -s lumi.txt || e2e_fail "the peer wrote no lumi.txt"
slave=$(cut -d' ' -f1 lumi.txt)
lumi_start

holds_slave() {
  local fd
  for fd in /proc/"$LUMI_PID"/fd/*; do
    [ "$(readlink "$fd" 2>/dev/null)" = "$slave" ] && return 0
  done
  return 1
}
red_in_editor() { count_color "$(lumi_shot "${1:-editor}")" 0 90 850 488 FF0000; }

before=$(red_in_editor before)
# "连接" is button 7: on an 850-pixel surface u = 12, x from 504 to 564.
lumi_click 534 46
e2e_until "$E2E_TIMEOUT" holds_slave || e2e_fail "lumi did not open $slave"

touch go
shows_red() { [ "$(red_in_editor received)" -gt $((before + 200)) ]; }
e2e_until "$E2E_TIMEOUT" shows_red || e2e_fail "the peer's text is not shown in red"

lumi_type "hello42"
lumi_key Return
printf 'hello42\r\n' >want.in
e2e_until "$E2E_TIMEOUT" cmp -s want.in peer.in || e2e_fail "the peer got $(od -c peer.in | head -3)"

# "断开" closes the port: lumi lets go of the slave.
lumi_click 606 46
e2e_until "$E2E_TIMEOUT" eval '! holds_slave' || e2e_fail "lumi still holds $slave after 断开"
e2e_pass
