#!/usr/bin/env bash
# A file sent from the real window: "连接", then "发送文件" with the path typed
# into the GTK file chooser; lumi-peer receive on the other end of the line
# takes the file whole, with its modification time, and answers.
source "$(dirname "$0")/lib.sh"
e2e_init
command -v python3 >/dev/null || { echo "missing python3" >&2; exit 1; }
PEER_BIN=${PEER_BIN:-$LUMI_BINARY_DIR/lumi-peer}
[ -x "$PEER_BIN" ] || { echo "no lumi-peer at $PEER_BIN" >&2; exit 1; }

# A null-modem cable: lumi.txt names one end, lumi-peer opens the other.
pty_cable
other=$PTY_OTHER

mkdir -p out in
head -c 70001 /dev/urandom >out/payload.bin
touch -d '2021-03-04 05:06:07' out/payload.bin

"$PEER_BIN" receive "$other" "$E2E_DIR/in" >peer.out 2>peer.err &
PEER_PID=$!
e2e_tie "$PEER_PID"

lumi_start
e2e_until "$E2E_TIMEOUT" e2e_holds "$PEER_PID" "$other" || e2e_fail "lumi-peer did not open $other"

# Buttons on an 850-pixel surface: u = 12, button i centred at 72 i + 30.
lumi_connect

lumi_click 678 46                        # "发送文件"
lumi_choose "打开" "$E2E_DIR/out/payload.bin"

peer_done() { ! kill -0 "$PEER_PID" 2>/dev/null; }
e2e_until 60 peer_done || e2e_fail "lumi-peer received no file: $(cat peer.err)"
wait "$PEER_PID"
rc=$?
PEER_PID=""
[ "$rc" = 0 ] || e2e_fail "lumi-peer ended with $rc: $(cat peer.err)"
cmp -s out/payload.bin in/payload.bin || e2e_fail "the received file differs"
[ "$(stat -c %Y in/payload.bin)" = "$(stat -c %Y out/payload.bin)" ] ||
  e2e_fail "modification time $(stat -c %Y in/payload.bin), want $(stat -c %Y out/payload.bin)"
[ "$(printf 'payload.bin\t70001')" = "$(cat peer.out)" ] || e2e_fail "lumi-peer printed $(cat peer.out)"
lumi_shot sent >/dev/null

# A file the peer names lumi.txt never replaces lumi's own configuration: it
# lands as lumi(1).txt, and the completion text tells the sender so.
mkdir -p hostile
printf '/dev/null 9600\n' >hostile/lumi.txt
config=$(cat lumi.txt)
"$PEER_BIN" send "$other" "$E2E_DIR/hostile/lumi.txt" >send.out 2>send.err &
PEER_PID=$!
e2e_tie "$PEER_PID"
e2e_until 60 peer_done || e2e_fail "lumi-peer send did not end: $(cat send.err)"
wait "$PEER_PID"
rc=$?
PEER_PID=""
[ "$rc" = 0 ] || e2e_fail "lumi-peer send ended with $rc: $(cat send.err)"
[ "$(cat lumi.txt)" = "$config" ] || e2e_fail "lumi.txt was replaced: $(cat lumi.txt)"
cmp -s hostile/lumi.txt 'lumi(1).txt' || e2e_fail "the received file is not lumi(1).txt: $(ls)"
grep -q 'lumi(1).txt' send.out send.err || e2e_fail "the sender was not told the saved name: $(cat send.out send.err)"
lumi_connect                             # "连接" again: still the cable's port
lumi_alive || e2e_fail "lumi ended"
e2e_pass
