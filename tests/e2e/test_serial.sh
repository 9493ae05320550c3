#!/usr/bin/env bash
# The real window on a pseudo-terminal: "连接" opens the port named in
# lumi.txt, the peer's text shows in red in the editor, and a line typed on
# the keyboard arrives at the peer with CR LF.
source "$(dirname "$0")/lib.sh"
e2e_init
command -v python3 >/dev/null || { echo "missing python3" >&2; exit 1; }

# The recording peer; lumi.txt names its slave.
pty_recorder
lumi_start

red_in_editor() { count_color "$(lumi_shot "${1:-editor}")" 0 90 850 488 FF0000; }

before=$(red_in_editor before)
lumi_connect
{ printf 'hello from the peer\r\n'; printf '串口你好\r\n' | iconv -f UTF-8 -t GBK; } | peer_send
shows_red() { [ "$(red_in_editor received)" -gt $((before + 200)) ]; }
e2e_until "$E2E_TIMEOUT" shows_red || e2e_fail "the peer's text is not shown in red"

lumi_type "hello42"
lumi_key Return
printf 'hello42\r\n' >want.in
e2e_until "$E2E_TIMEOUT" cmp -s want.in peer.in || e2e_fail "the peer got $(od -c peer.in | head -3)"

# "断开" closes the port: lumi lets go of the slave.
lumi_click 606 46
e2e_until "$E2E_TIMEOUT" eval '! e2e_holds "$LUMI_PID" "$PTY_SLAVE"' || e2e_fail "lumi still holds $PTY_SLAVE after 断开"
e2e_pass
