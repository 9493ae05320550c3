#!/usr/bin/env bash
# Against a peer on a pseudo-terminal: text pasted in front of the received
# lines never goes out with the next typed line; closing the window with a
# modified text asks whether to save it, and cancel keeps the window.
source "$(dirname "$0")/lib.sh"
e2e_init
command -v python3 >/dev/null || { echo "missing python3" >&2; exit 1; }
command -v xclip >/dev/null || { echo "missing xclip (tools/install-deps.sh)" >&2; exit 1; }

TOP=90

# The recording peer; lumi.txt names its slave.
pty_recorder
lumi_start
lumi_connect
printf '0123\r\n' | peer_send
# The received line in red on row 0.
received() { [ "$(count_color "$(lumi_peek)" 0 $TOP 72 25 FF0000)" -gt 60 ]; }
e2e_until "$E2E_TIMEOUT" received || e2e_fail "the peer's line is not shown"

# --- a paste at the very start, then a typed line -----------------------------
printf 'PASTED' | xclip -selection clipboard -i
lumi_click 2 $((TOP + 5))               # the start of the text
lumi_key ctrl+v
lumi_type "cmd"
lumi_key Return
printf 'cmd\r\n' >want.in
e2e_until "$E2E_TIMEOUT" cmp -s want.in peer.in || e2e_fail "the peer got $(od -c peer.in | head -3)"

# --- closing with a modified text -------------------------------------------
lumi_close
q=$(lumi_window "保存当前的内容吗？")
[ -n "$q" ] || e2e_fail "no question when closing a modified text"
lumi_shot question >/dev/null
lumi_answer "保存当前的内容吗？" Escape || e2e_fail "the question did not go away"   # cancel: the window stays
lumi_alive || e2e_fail "cancel closed the window"
lumi_type "x"                           # the window still takes keys
e2e_until "$E2E_TIMEOUT" lumi_pixel_is $((1 * 12 + 6)) $((TOP + 2 * 30 + 5)) FF0000 || e2e_fail "the window does not take keys after cancel"

lumi_close
q=$(lumi_window "保存当前的内容吗？")
[ -n "$q" ] || e2e_fail "no question on the second close"
lumi_answer "保存当前的内容吗？" alt+n    # "否": quit without saving
lumi_wait_exit || e2e_fail "lumi did not end after 否"
[ "$LUMI_EXIT" = 0 ] || e2e_fail "lumi ended with $LUMI_EXIT"
e2e_pass
