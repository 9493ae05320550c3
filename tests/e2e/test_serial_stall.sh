#!/usr/bin/env bash
# A line that takes no bytes does not hold the window: the peer reads nothing,
# a long pasted line fills the line and stalls, and while further lines are
# typed and sent the window keeps answering the desktop's _NET_WM_PING (a
# write made on the window thread held it for the line's whole stall limit,
# about 2 s, on every Enter).
source "$(dirname "$0")/lib.sh"
e2e_init
command -v python3 >/dev/null || { echo "missing python3" >&2; exit 1; }
command -v xclip >/dev/null || { echo "missing xclip (tools/install-deps.sh)" >&2; exit 1; }
PING="$LUMI_SOURCE_DIR/tests/e2e/wmping.py"

# The peer holds the master side and never reads it; it writes how many
# bytes wait in the line into "pending".
python3 - "$E2E_DIR" <<'PY' >"$E2E_DIR/peer.log" 2>&1 &
import array, fcntl, os, sys, termios, time
d = sys.argv[1]
m, s = os.openpty()
name = os.ttyname(s)
os.close(s)
with open(os.path.join(d, "lumi.txt"), "w") as f:
    f.write(name + " 115200\n")
while not os.path.exists(os.path.join(d, "stop")):
    n = array.array("i", [0])
    try:
        fcntl.ioctl(m, termios.FIONREAD, n)
    except OSError:
        pass
    with open(os.path.join(d, "pending.new"), "w") as f:
        f.write(str(n[0]))
    os.replace(os.path.join(d, "pending.new"), os.path.join(d, "pending"))
    time.sleep(0.05)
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
lumi_click 534 46                      # 连接
e2e_until "$E2E_TIMEOUT" holds_slave || e2e_fail "lumi did not open $slave"

# 300,000 bytes in one line: far more than the line holds.
head -c 300000 /dev/zero | tr '\0' a | xclip -selection clipboard -i
lumi_key ctrl+v Return
line_full() { [ "$(cat pending 2>/dev/null || echo 0)" -gt 0 ]; }
e2e_until "$E2E_TIMEOUT" line_full || e2e_fail "nothing reached the line"

# Each Enter hands a line on while the line is stalled; the window answers
# the ping that follows at once. The stall outlasts the probes: every write
# waits about 2 s before it fails, and they wait in turn.
: >pings
for i in 1 2 3 4 5 6; do
  lumi_type "x$i"
  lumi_key Return
  ms=$(python3 "$PING" "$LUMI_WID" 5000) || e2e_fail "no answer to a ping after Enter $i"
  echo "$ms" >>pings
done
e2e_log "ping answers (ms) while the line is stalled: $(tr '\n' ' ' <pings)"
lumi_shot stalled >/dev/null
# A frozen window answers after the stall limit (about 2,000 ms); the bound
# leaves a slow machine room and still tells the two apart.
worst=$(sort -n pings | tail -1)
[ "$worst" -lt 1000 ] || e2e_fail "the window took $worst ms to answer while the line was stalled"
lumi_alive || e2e_fail "lumi ended"
e2e_pass
