#!/usr/bin/env bash
# The built-in input method in the real window, with lumi connected to a pty
# peer: right Shift alone switches to pinyin with full width, where a then 1
# inserts the second candidate of a; clicks on the mode name reach wubi,
# where kbsk commits 啊 at once; each line goes to the peer on Enter.
source "$(dirname "$0")/lib.sh"
e2e_init
command -v python3 >/dev/null || { echo "missing python3" >&2; exit 1; }

# The recording peer; lumi.txt names its slave.
pty_recorder
lumi_start
lumi_connect

# The strip: y 62 to 88; with an 850-pixel surface its cells are 17 pixels,
# the mode name spans x 1 to 33 and the width label x 36 to 68.
strip() { region_sum "$(lumi_peek)" 1 64 160 22; }
changed() { [ "$(strip)" != "$1" ]; }

s0=$(strip)
lumi_key Shift_R
e2e_until "$E2E_TIMEOUT" changed "$s0" || e2e_fail "right Shift did not change the strip"
s1=$(strip)
lumi_type "a"
e2e_until "$E2E_TIMEOUT" changed "$s1" || e2e_fail "no composition shown for a"
lumi_type "1"
lumi_key Return
printf '\xb0\xa2\r\n' >want1.in
e2e_until "$E2E_TIMEOUT" cmp -s want1.in peer.in || e2e_fail "pinyin: the peer got $(od -An -tx1 peer.in)"

# Back to English with half width, then English -> pinyin -> wubi by clicks.
s2=$(strip)
lumi_key Shift_R
e2e_until "$E2E_TIMEOUT" changed "$s2" || e2e_fail "right Shift did not switch back"
english=$(strip)
[ "$english" = "$s0" ] || e2e_fail "the strip after two right Shifts is not the starting one"
lumi_click 10 72
e2e_until "$E2E_TIMEOUT" changed "$english" || e2e_fail "a click on the mode name did nothing"
pinyin=$(strip)
lumi_click 10 72
e2e_until "$E2E_TIMEOUT" changed "$pinyin" || e2e_fail "the second click on the mode name did nothing"
lumi_type "kbsk"
lumi_key Return
printf '\xb0\xa2\r\n\xb0\xa1\r\n' >want2.in
e2e_until "$E2E_TIMEOUT" cmp -s want2.in peer.in || e2e_fail "wubi: the peer got $(od -An -tx1 peer.in)"
lumi_shot done >/dev/null
e2e_pass
