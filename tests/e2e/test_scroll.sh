#!/usr/bin/env bash
# Lines typed into a full view scroll it, and so do lines received a few at
# a time; the display moves the rows it already shows instead of receiving
# them again, also when another window hides a part of them. What the window shows
# after a run of such scrolls must be what lumi paints afresh from its
# picture when the view is uncovered: at 96 dpi and on a 2x screen
# (GDK_SCALE=2), where the rows to move are device pixels.
source "$(dirname "$0")/lib.sh"
E2E_SCREEN=2560x1600x24
e2e_init
PING="$LUMI_SOURCE_DIR/tests/e2e/wmping.py"
COVER="$LUMI_SOURCE_DIR/tests/e2e/cover.py"

# The editor's rows on screen, as a checksum.
view_sum() { region_sum "$(lumi_peek)" 0 "$VIEW_TOP" "$LUMI_CLIENT_W" "$((LUMI_CLIENT_H - VIEW_TOP))"; }
# True once two looks in a row agree; the sum is left in SETTLED.
SETTLED=""
settled() {
  local now
  now=$(view_sum) || return 1
  [ "$now" = "$SETTLED" ] && return 0
  SETTLED=$now
  return 1
}
same_as() { [ "$(view_sum)" = "$1" ]; }

type_lines() {
  local i
  xdotool windowfocus --sync "$LUMI_WID" 2>/dev/null || true
  # Lines of different lengths, more than the view holds, each ended by Enter.
  for i in $(seq 1 30); do
    xdotool type --delay 3 "line $i $(printf '%*s' $((i % 9)) '' | tr ' ' x)"
    xdotool key Return
  done
}

# Received lines, two at a time: each piece scrolls the view a little.
receive_lines() {
  local i
  for i in $(seq 1 2 29); do
    printf 'received %d %s\r\nreceived %d\r\n' "$i" "$(printf '%*s' $((i % 11)) '' | tr ' ' r)" "$((i + 1))" | peer_send
  done
  e2e_until "$E2E_TIMEOUT" test ! -e "$E2E_DIR/send" || e2e_fail "the last lines were not sent"
}

# The view as lumi left it must be the view it paints afresh from its
# picture when uncovered.
check_repaint() {
  local label=$1
  # The window has handled every key once it answers a ping sent after them.
  python3 "$PING" "$LUMI_WID" 10000 >/dev/null || e2e_fail "$label: the window does not answer"
  SETTLED=""
  e2e_until "$E2E_TIMEOUT" settled || e2e_fail "$label: the window does not settle"
  local scrolled=$SETTLED
  lumi_shot "$label-scrolled" >/dev/null
  python3 "$COVER" "$LUMI_X0" "$((LUMI_Y0 + VIEW_TOP))" "$LUMI_CLIENT_W" "$((LUMI_CLIENT_H - VIEW_TOP))" ||
    e2e_fail "$label: cannot cover the window"
  if ! e2e_until "$E2E_TIMEOUT" same_as "$scrolled"; then
    lumi_shot "$label-repainted" >/dev/null
    e2e_fail "$label: the scrolled view differs from the view painted afresh"
  fi
  e2e_log "$label: the scrolled view is the one painted afresh"
}

LUMI_CLIENT_W=850 LUMI_CLIENT_H=578 VIEW_TOP=90
pty_recorder
lumi_start
e2e_find_origin || e2e_fail "no drawing area"
lumi_connect
receive_lines
check_repaint "96 dpi, received"
type_lines
check_repaint "96 dpi, typed"

# Typed with a window over the lower half of the view: the rows moved up
# from under it were not there to copy, and must be painted all the same.
half=$(((LUMI_CLIENT_H - VIEW_TOP) / 2))
python3 "$COVER" "$LUMI_X0" "$((LUMI_Y0 + VIEW_TOP + half))" "$LUMI_CLIENT_W" "$half" "$E2E_DIR/uncover" &
cover=$!
e2e_tie "$cover"
e2e_until "$E2E_TIMEOUT" test -e "$E2E_DIR/uncover.up" || e2e_fail "the covering window did not come"
type_lines
python3 "$PING" "$LUMI_WID" 10000 >/dev/null || e2e_fail "half covered: the window does not answer"
touch "$E2E_DIR/uncover"
wait "$cover"
check_repaint "96 dpi, typed half covered"
kill "$LUMI_PID"; wait "$LUMI_PID" 2>/dev/null; LUMI_PID="" LUMI_WID=""

LUMI_CLIENT_W=1700 LUMI_CLIENT_H=1156 VIEW_TOP=180
GDK_SCALE=2 lumi_start
e2e_find_origin || e2e_fail "2x screen: no drawing area"
type_lines
check_repaint "2x screen, typed"
e2e_pass
