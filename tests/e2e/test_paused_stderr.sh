#!/usr/bin/env bash
# A terminal paused with Ctrl+S stops taking lumi's standard error; the
# window must not wait on it. lumi's standard error here is a pipe of one
# page that nobody reads until the end; every click on "连接" (lumi.txt names
# a port that is not there) writes a message line. Long after the pipe is
# full the window still answers the desktop's _NET_WM_PING (a window that
# wrote its message log itself froze at the first line that did not fit).
# Once the pipe is read again, the lines come out, and the dropped ones, if
# any, are counted.
source "$(dirname "$0")/lib.sh"
e2e_init
command -v python3 >/dev/null || { echo "missing python3" >&2; exit 1; }
PING="$LUMI_SOURCE_DIR/tests/e2e/wmping.py"

# The launcher: lumi with its standard error on a one-page pipe, read only
# once the file "resume" appears, into stderr.txt.
cat >paused.py <<'PY'
import fcntl, os, subprocess, sys, time
d = sys.argv[1]
r, w = os.pipe()
fcntl.fcntl(w, 1031, 4096)   # F_SETPIPE_SZ: the smallest pipe, one page
lumi = subprocess.Popen(sys.argv[2:], stderr=w)
os.close(w)
while not os.path.exists(os.path.join(d, "resume")) and lumi.poll() is None:
    time.sleep(0.05)
with open(os.path.join(d, "stderr.txt"), "wb") as out:
    while True:
        b = os.read(r, 65536)
        if not b:
            break
        out.write(b)
        out.flush()
lumi.wait()
PY

echo "/dev/lumi-no-such-port 9600" >lumi.txt
LUMI_LAUNCH="python3 $E2E_DIR/paused.py $E2E_DIR" lumi_start

# Each click writes two lines, about 150 bytes: 40 clicks are half again the
# pipe. (Two places on the button in turn: xdotool's synchronous move to the
# spot the pointer is on waits for a motion that never comes.)
for i in $(seq 40); do lumi_click $((530 + i % 2 * 8)) 46; done
: >pings
for i in 1 2 3; do
  ms=$(python3 "$PING" "$LUMI_WID" 5000) || e2e_fail "no answer to ping $i with standard error stuck"
  echo "$ms" >>pings
done
e2e_log "ping answers (ms) with standard error stuck: $(tr '\n' ' ' <pings)"
worst=$(sort -n pings | tail -1)
[ "$worst" -lt 1000 ] || e2e_fail "the window took $worst ms to answer"
lumi_shot stuck >/dev/null

touch resume
failed() {
  local n
  n=$(grep -c '打开串口/dev/lumi-no-such-port失败！' stderr.txt 2>/dev/null)
  [ "${n:-0}" -ge 20 ]
}
e2e_until "$E2E_TIMEOUT" failed || e2e_fail "the message lines did not come: $(wc -c <stderr.txt 2>/dev/null)"
lines=$(grep -c '打开串口/dev/lumi-no-such-port失败！' stderr.txt)
dropped=$(grep -o '丢弃了[0-9]*行' stderr.txt | grep -o '[0-9]*' | awk '{ s += $1 } END { print s + 0 }')
e2e_log "$lines lines written, $dropped dropped"
# More than the pipe held waited while it was not read.
[ "$(wc -c <stderr.txt)" -gt 4096 ] || e2e_fail "only $(wc -c <stderr.txt) bytes: the pipe never filled"
lumi_alive || e2e_fail "lumi ended"
e2e_pass
