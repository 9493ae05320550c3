#!/usr/bin/env bash
# Throughput of received text into the real lumi window under Xvfb.
#
#   bench/throughput/run.sh [SIZES...]      (default: 2000000 20000000)
#
# REPEAT (default 3) pairs of runs of each; every run starts a fresh lumi.
# For each size and for each kind of line in KINDS (default "ascii mixed";
# "colour" is the ASCII line with every line coloured as ESP-IDF does it): starts lumi on a
# private X server, points lumi.txt at a fresh pseudo-terminal, presses
# "连接", pushes the text through the pty as fast as lumi reads it, and
# reports the time from the first byte to the moment the last line is on the
# screen (watched with screen grabs), MB/s, and lumi's CPU seconds. Beside
# each lumi run the same text goes to cat on a fresh pty (CAT=0 leaves it
# out): the line's own limit, measured in the same pair, cat first in every
# other pair so that a machine getting busier or quieter weighs on both
# alike. The summary gives the median of each, and lumi / cat of every pair
# with their median and spread: cat's own rate moves by 2x between runs on a
# shared machine, the ratio within a pair far less.
# LUMI_BINARY_DIR names the build holding lumi (default: <source>/build);
# LUMI_TXT_WORDS adds option words to lumi.txt (e.g. "log=/tmp/capture.bin").
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../tests/e2e/lib.sh"
source "$here/common.sh"
throughput_sizes "$@"

# SCALE=2: lumi on a 2x screen (GDK_SCALE=2), its surface twice as large
# each way; the places below are the 96-dpi ones times SCALE.
k=${SCALE:-1}
if [ "$k" != 1 ]; then export GDK_SCALE=$k; E2E_SCREEN=2560x1600x24; fi
e2e_init
throughput_feed "$E2E_DIR/feed"

# Button 7 ("连接") on an 850-pixel-wide surface: u = 850 / 66 = 12, the button
# spans 7 x 6u to 7 x 6u + 5u, y 32 to 60.
connect_x=$((534 * k))
connect_y=$((46 * k))
results=()
# lumi's run of one pair: one result line.
lumirun() {
  coproc FEED { "$E2E_DIR/feed" "$kind" "$size"; }
  read -r -u "${FEED[0]}" slave
  lumi_start
  lumi_click "$connect_x" "$connect_y"
  # The lower part of the editor (y 400 to 577): the last lines end there.
  echo "go $LUMI_PID $LUMI_X0 $((LUMI_Y0 + 400 * k)) $((850 * k)) $((178 * k)) $E2E_XVFB_PID $LUMI_WID" >&"${FEED[1]}"
  line=""
  read -r -u "${FEED[0]}" line || true
  wait "$FEED_PID" || e2e_fail "feed failed for $kind $size"
  results+=("lumi $line pair $pair")
  e2e_log "$line"
  kill "$LUMI_PID" 2>/dev/null; wait "$LUMI_PID" 2>/dev/null || true
  LUMI_PID=""; LUMI_WID=""
}
# The line's own limit: cat reading the slave, raw, into nothing; its rate
# is the bytes over the time the writer took. The feeder grabs the same
# rectangle as often as in lumi's run, so that its own share of the two
# cores weighs on both alike.
catrun() {
  coproc FEED { "$E2E_DIR/feed" "$kind" "$size"; }
  read -r -u "${FEED[0]}" slave
  stty -F "$slave" raw -echo
  cat "$slave" >/dev/null 2>&1 &   # it says EIO when the writer closes
  catpid=$!
  echo "go $catpid $LUMI_X0 $((LUMI_Y0 + 400 * k)) $((850 * k)) $((178 * k))" >&"${FEED[1]}"
  line=""
  read -r -u "${FEED[0]}" line || true
  wait "$FEED_PID"
  kill "$catpid" 2>/dev/null; wait "$catpid" 2>/dev/null
  results+=("cat $line pair $pair")
  e2e_log "cat: $line"
}
e2e_log "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
for size in "${sizes[@]}"; do
  # The kinds take turns, so that a machine busy for a while weighs on each.
  for pair in $(seq "${REPEAT:-3}"); do
   for kind in ${KINDS:-ascii mixed}; do
     if [ "${CAT:-1}" != 1 ]; then
       lumirun
     elif [ $((pair % 2)) = 1 ]; then
       lumirun; catrun
     else
       catrun; lumirun
     fi
   done
  done
done
e2e_log "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%s\n' "${results[@]}"
printf '%s\n' "${results[@]}" | throughput_summary
printf '%s\n' "${results[@]}" | throughput_pairs
