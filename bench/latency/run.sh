#!/usr/bin/env bash
# Keystroke latency seen from outside: XTest key presses into the window and
# MIT-SHM grabs of it until a pixel changes (keylat.cpp).
#
#   bench/latency/run.sh
#
# First the meter is checked against a window that answers every key after a
# known delay (slowwin.cpp, 0, 10 and 30 ms): the medians must come out at
# those delays plus the meter's own few tenths of a millisecond. Then ROUNDS
# (default 3) rounds of KEYS (default 200) presses, alternating:
#   lumi on an empty text; lumi with 1 MB of received text in the editor;
#   gtkterm on a pseudo-terminal whose peer echoes every byte (gtkterm shows
#   only what comes back from the line; lumi shows typed text itself).
# gtkterm is installed by bench/install-peers.sh; without it its rows are left
# out. LUMI_BINARY_DIR names the build holding lumi (default: <source>/build).
# The meter watches lumi's position line (the left status pane), which every
# typed key changes in the same paint as its character, and the same size of
# the check window's corner; WATCH=window watches the whole window instead
# (gtkterm is always watched whole). KEYLAT_PRIORITY=idle runs the meter at
# idle priority (keylat.cpp). After the rounds, every answer of each kind of
# all rounds taken together.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../tests/e2e/lib.sh"
rounds=${ROUNDS:-3}
keys=${KEYS:-200}
# SCALE=2: lumi on a 2x screen (GDK_SCALE=2), its surface twice as large
# each way; the places below are the 96-dpi ones times SCALE.
k=${SCALE:-1}
if [ "$k" != 1 ]; then export GDK_SCALE=$k; E2E_SCREEN=2560x1600x24; fi

e2e_init
g++ -O2 -o "$E2E_DIR/keylat" "$here/keylat.cpp" -lX11 -lXext -lXtst || exit 1
g++ -O2 -o "$E2E_DIR/slowwin" "$here/slowwin.cpp" -lX11 || exit 1
g++ -O2 -std=c++20 -fexec-charset=GBK -o "$E2E_DIR/feed" "$here/../throughput/feed.cpp" -lX11 -lXext -lutil -lpthread || exit 1
# gtkterm asks about a new configuration file on its first start.
# The font is a quoted string: unquoted, gtkterm 1.2 reports a syntax error
# in a dialog over its window at every start.
printf '[default]\nport = /dev/null\nspeed = 115200\nfont = "Monospace 12"\n' >"$XDG_CONFIG_HOME/.gtktermrc"
# VTE's blinking cursor would change pixels on its own.
mkdir -p "$XDG_CONFIG_HOME/gtk-3.0"
printf '[Settings]\ngtk-cursor-blink = false\n' >"$XDG_CONFIG_HOME/gtk-3.0/settings.ini"

watch=${WATCH:-pane}
# The left status pane on the surface: 566 x 31 at 96 dpi.
panew=$((566 * k)); paneh=$((31 * k))
area() {   # $1 $2: the screen position of the surface's corner
  [ "$watch" = window ] || echo "a $1,$2,$panew,$paneh"
}

results=()
say() { results+=("$1"); e2e_log "$1"; }

for delay in 0 10 30; do
  coproc SLOW { "$E2E_DIR/slowwin" "$delay"; }
  read -r -u "${SLOW[0]}" wid
  # shellcheck disable=SC2046
  say "meter check, window answering after $delay ms: $("$E2E_DIR/keylat" "$wid" 50 $(area 0 0))"
  kill "$SLOW_PID"; wait "$SLOW_PID" 2>/dev/null
done

connect_x=$((534 * k))   # "连接" on the 850-pixel surface
connect_y=$((46 * k))

lumi_round() {   # $1: empty | 1mb
  lumi_start
  if [ "$1" = 1mb ]; then
    # 1 MB of received lines, then the peer hangs up; the text stays.
    coproc FEED { "$E2E_DIR/feed" ascii 1000000; }
    read -r -u "${FEED[0]}" _
    lumi_click "$connect_x" "$connect_y"
    echo "go $LUMI_PID $LUMI_X0 $((LUMI_Y0 + 400 * k)) $((850 * k)) $((178 * k))" >&"${FEED[1]}"
    read -r -u "${FEED[0]}" _ || true
    wait "$FEED_PID"
  fi
  # A click into the text ends what the connect left; the cursor stays at
  # the end of the text.
  xdotool key --window "$LUMI_WID" End 2>/dev/null
  # shellcheck disable=SC2046
  say "lumi, $1 text: $(KEYLAT_TIMES="$E2E_DIR/times-lumi-$1" "$E2E_DIR/keylat" "$LUMI_WID" "$keys" $(area "$LUMI_X0" "$LUMI_Y0"))"
  kill "$LUMI_PID"; wait "$LUMI_PID" 2>/dev/null; LUMI_PID=""; LUMI_WID=""
}

gtkterm_round() {
  command -v gtkterm >/dev/null || return 0
  coproc ECHO { python3 -c '
import os, pty, sys, tty
m, s = pty.openpty()
tty.setraw(s)
print(os.ttyname(s), flush=True)
while True:
    b = os.read(m, 4096)
    if not b: break
    os.write(m, b)
'; }
  local slave pid wid=""
  read -r -u "${ECHO[0]}" slave
  gtkterm -p "$slave" -s 115200 >/dev/null 2>&1 &
  pid=$!
  e2e_until 20 bash -c "xdotool search --onlyvisible --pid $pid >/dev/null 2>&1" || { say "gtkterm: no window"; kill "$pid"; return 0; }
  wid=$(xdotool search --onlyvisible --pid "$pid" | head -1)
  sleep 1
  # gtkterm 1.2 looks a port up in sysfs, where no pseudo-terminal is
  # listed, and then shows "No open port": its keys come back unanswered.
  say "gtkterm, echoing peer: $(KEYLAT_TIMES="$E2E_DIR/times-gtkterm" "$E2E_DIR/keylat" "$wid" "$keys")"
  kill "$pid" "$ECHO_PID" 2>/dev/null; wait "$pid" "$ECHO_PID" 2>/dev/null
}

for _ in $(seq "$rounds"); do
  lumi_round empty
  gtkterm_round
  lumi_round 1mb
done
printf '%s\n' "${results[@]}"
# Every answer of all rounds taken together per kind: a round's p99 is its
# second slowest key of 200, far from a steady figure.
for f in "$E2E_DIR"/times-*; do
  [ -s "$f" ] || continue
  sort -n "$f" | awk -v what="${f##*/times-}" '{ a[NR] = $1 }
    function at(p,   i) { i = int(p * (NR - 1) + 0.5) + 1; return a[i > NR ? NR : i] }
    END { printf "all rounds, %s: %d presses: median %.1f ms, p90 %.1f ms, p99 %.1f ms, slowest %.1f ms\n",
          what, NR, at(0.5), at(0.9), at(0.99), a[NR] }'
done
