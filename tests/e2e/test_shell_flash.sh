#!/usr/bin/env bash
# A pressed button is really on screen before its command runs: lumi runs
# under a debugger that stops it while the pressed look is held, and the
# screen is photographed right there, so no timing is involved.
source "$(dirname "$0")/lib.sh"
command -v gdb >/dev/null || { echo "missing gdb (tools/install-deps.sh)" >&2; exit 1; }

e2e_init
cat >"$E2E_DIR/gdb.cmds" <<G
set pagination off
set confirm off
handle SIGPIPE nostop noprint
break window::holdframe
commands
shell import -window root "$E2E_DIR/held.png"
continue
end
run
G
LUMI_LAUNCH="gdb -q -batch -x $E2E_DIR/gdb.cmds --args" lumi_start

# Button 10 ("停止发送") at width 850 spans x 720..780, y 32..60; its caption
# uses x 722..778, so (723, 34) is fill.
shot=$(lumi_shot before)
[ "$(pixel "$shot" 723 34)" = FFFFFF ] || e2e_fail "button 10 is not white before the press"
lumi_click 750 46
e2e_until "$E2E_TIMEOUT" test -s "$E2E_DIR/held.png" || e2e_fail "lumi never held a pressed look"
[ "$(pixel "$E2E_DIR/held.png" 723 34)" = 00FF00 ] || e2e_fail "the pressed look was not on screen while held"
[ "$(pixel "$E2E_DIR/held.png" 5 31)" = FFFF00 ] || e2e_fail "the held picture is not lumi's"
e2e_until "$E2E_TIMEOUT" lumi_pixel_is 723 34 FFFFFF || e2e_fail "the button did not come back white"
e2e_pass
