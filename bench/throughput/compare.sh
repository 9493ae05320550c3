#!/usr/bin/env bash
# The runs of run.sh with a terminal program instead of lumi, for comparison
# on the same machine: picocom in an 80x24 tmux pane (tmux is the terminal
# here, so no X server is involved). "Displayed" means the pane's text as
# tmux holds it (capture-pane), and CPU is picocom's plus the tmux server's.
#
#   bench/throughput/compare.sh [SIZES...]      (default: 2000000 20000000)
#
# REPEAT (default 3) runs of each; picocom does not decode GBK, so the mixed
# lines show as other characters there, at the same byte count.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"
throughput_sizes "$@"
for tool in picocom tmux g++; do
  command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 1; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/lumi-compare.XXXXXX")
sock=lumibench$$
trap 'tmux -L "$sock" kill-server 2>/dev/null; rm -rf "$work"' EXIT
cd "$work" || exit 1
throughput_feed feed || exit 1

results=()
for size in "${sizes[@]}"; do
  for kind in ascii mixed; do
   for _ in $(seq "${REPEAT:-3}"); do
    coproc FEED { FEED_TMUX=$sock ./feed "$kind" "$size"; }
    read -r -u "${FEED[0]}" slave
    tmux -L "$sock" new-session -d -s "$sock" -x 80 -y 24 "picocom --quiet --nolock -b 115200 $slave"
    ppid=$(tmux -L "$sock" display-message -p -t "$sock" '#{pane_pid}')
    spid=$(tmux -L "$sock" display-message -p '#{pid}')
    echo "go $ppid 0 0 0 0 $spid" >&"${FEED[1]}"
    line=""
    read -r -u "${FEED[0]}" line || true
    wait "$FEED_PID"
    results+=("picocom-in-tmux $line")
    echo "$line" >&2
    tmux -L "$sock" kill-server 2>/dev/null
   done
  done
done
printf '%s\n' "${results[@]}" | throughput_summary
