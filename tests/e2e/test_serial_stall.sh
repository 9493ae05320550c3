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
pty_peer <<'PY'
import array, fcntl, os, sys, termios, time
from testpty import rawpty
d = sys.argv[1]
m, s, name = rawpty()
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

pty_wait_config
lumi_start
lumi_connect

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
