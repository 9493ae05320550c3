#!/usr/bin/env bash
# The options named in lumi.txt, in the real window on a pseudo-terminal:
# log= keeps every byte that came down the line (text and the frames of a
# file) byte for byte; hex shows received "AB\r\n" as "41 42 0D 0A", which
# "另存" writes to disk; hex-send puts exactly the typed bytes on the line.
source "$(dirname "$0")/lib.sh"
e2e_init
command -v python3 >/dev/null || { echo "missing python3" >&2; exit 1; }
PEER_BIN=${PEER_BIN:-$LUMI_BINARY_DIR/lumi-peer}
[ -x "$PEER_BIN" ] || { echo "no lumi-peer at $PEER_BIN" >&2; exit 1; }

# A null-modem cable of two joined pty pairs (tests/support/ptycable.py): the
# text of the file "say" goes to lumi once it appears; tolumi.bin records
# every byte handed to lumi and fromlumi.bin every byte lumi sends; lumi's
# bytes go on to the other end only once "transfer" exists, so lumi-peer
# sees nothing stale.
pty_cable --hold log=capture.bin hex hex-send
other=$PTY_OTHER

lumi_start
hexof() { od -An -tx1 "$1" | tr -d ' \n'; }

# Buttons on an 850-pixel surface: u = 12, button i centred at 72 i + 30.
lumi_connect
e2e_until "$E2E_TIMEOUT" test -e capture.bin || e2e_fail "the capture log was not created"

printf 'AB\r\n' >say
red() { [ "$(count_color "$(lumi_shot "${1:-hex}")" 0 90 850 488 FF0000)" -gt 200 ]; }
e2e_until "$E2E_TIMEOUT" red || e2e_fail "the received bytes are not shown"

lumi_click 174 46                        # "另存"
lumi_choose "另存为" "$E2E_DIR/saved"
e2e_until "$E2E_TIMEOUT" test -s saved.txt || e2e_fail "saved.txt not written"
[ "$(head -c 11 saved.txt)" = "41 42 0D 0A" ] || e2e_fail "saved $(od -c saved.txt | head -3)"

lumi_type "01 02 ff"
lumi_key Return
printf '\001\002\377' >want.bin
e2e_until "$E2E_TIMEOUT" cmp -s want.bin fromlumi.bin || e2e_fail "the line got $(hexof fromlumi.bin)"

# A line that is not hex stays and goes nowhere.
lumi_type "01 zz"
lumi_key Return
lumi_type "00"
lumi_key Return
# "01 zz00": refused again; only the three bytes ever went out.
[ "$(hexof fromlumi.bin)" = 0102ff ] || e2e_fail "a refused line went out: $(hexof fromlumi.bin)"

# A file from the other end: its frames go into the log like everything else.
touch transfer
mkdir -p out
head -c 5001 /dev/urandom >out/payload.bin
"$PEER_BIN" send "$other" "$E2E_DIR/out/payload.bin" >peer.out 2>peer.err &
PEER_PID=$!
e2e_tie "$PEER_PID"
peer_done() { ! kill -0 "$PEER_PID" 2>/dev/null; }
e2e_until 60 peer_done || e2e_fail "lumi-peer did not finish: $(tail -3 peer.err)"
wait "$PEER_PID"
rc=$?
PEER_PID=""
[ "$rc" = 0 ] || e2e_fail "lumi-peer ended with $rc: $(tail -3 peer.err)"
cmp -s out/payload.bin payload.bin || e2e_fail "lumi did not receive the file whole"

# Written out within a second of the last byte, byte-identical to the line.
e2e_until "$E2E_TIMEOUT" cmp -s tolumi.bin capture.bin ||
  e2e_fail "the log ($(stat -c %s capture.bin) bytes) differs from the line ($(stat -c %s tolumi.bin) bytes)"
[ "$(stat -c %s capture.bin)" -gt 5001 ] || e2e_fail "the log holds no frames"
lumi_shot options >/dev/null
lumi_alive || e2e_fail "lumi ended"
e2e_pass
