#!/usr/bin/env bash
# Soak: the real lumi window under Xvfb, connected to a pseudo-terminal peer
# (peer.py) that for the whole run sends text as fast as lumi takes it, with
# the frames of two files woven in and some broken frames, while xdotool
# types lines, clicks, turns the wheel and toggles the input method.
#
#   bench/soak/run.sh [SECONDS]        (default 180)
#
# Reports, one "key value" per line and a verdict at the end:
# - responsiveness: time from a click on the input strip's width label to the
#   changed label on screen (each answer must come within a second);
# - memory: lumi's resident size sampled every few seconds; after the text
#   buffer has filled (about 1 MB received) it must stay flat;
# - both files saved by lumi byte-identical to the peer's;
# - the editor's text, saved through "另存" at the end: the received lines
#   it holds run without a gap up to the last one sent, each whole (only the
#   oldest lines went, by the editor's scrollback rule), and every typed line
#   is there whole.
# Not part of the test run. LUMI_BINARY_DIR names the build holding lumi.
set -u
here=$(cd "$(dirname "$0")" && pwd)
E2E_SCREEN=${E2E_SCREEN:-1100x800x24}   # small: every probe grabs the whole screen
source "$here/../../tests/e2e/lib.sh"
secs=${1:-180}

e2e_init
E2E_TIMEOUT=60
python3 - <<'PY'
import os, random
r = random.Random(7)
open("src_a.bin", "wb").write(bytes(r.getrandbits(8) for _ in range(150001)))
open("src_b.dat", "wb").write(bytes(r.getrandbits(8) for _ in range(64000)))
PY
mkdir -p peerdir && mv src_a.bin peerdir/soak_a.bin && mv src_b.dat peerdir/soak_b.dat

coproc PEER { python3 "$here/peer.py" "$secs" "$E2E_DIR/peerdir/soak_a.bin" "$E2E_DIR/peerdir/soak_b.dat" "$E2E_DIR"; }
read -r -u "${PEER[0]}" slave || e2e_fail "peer did not start"
echo "$slave 115200" > lumi.txt
lumi_start
# "连接" is button 7: on an 850-pixel surface u = 12, x from 7*6u, y 32..60.
lumi_click 534 46

start=$(date +%s)
rss() { awk '/VmRSS/ {print $2}' "/proc/$LUMI_PID/status"; }
# The width label of the input strip: with the lists from x = 850 / 5 the
# strip's cell is 17 pixels, so the label spans x 35..69, y 64..86.
label_sum() { region_sum "$1" 37 64 30 22; }
probe() {   # clicks the width label; prints the ms until the label changed on screen
  local before t0 t1 shot
  shot=$(lumi_peek) || return 1
  before=$(label_sum "$shot")
  # Never a double click with the probe before (this runs in a subshell, so
  # lumi_click's own spacing cannot be used).
  sleep 0.7
  lumi_move 52 74
  t0=$(date +%s%3N)
  xdotool click 1
  while :; do
    shot=$(lumi_peek) || return 1
    [ "$(label_sum "$shot")" != "$before" ] && break
    t1=$(date +%s%3N)
    [ $((t1 - t0)) -gt 10000 ] && { echo 99999; return 0; }
  done
  t1=$(date +%s%3N)
  echo $((t1 - t0))
}

# The same probe on an idle line first: what the machine itself costs.
base=()
for _ in 1 2 3 4; do base+=("$(probe)"); done
# Typed lines on the idle line too, to tell keys lost on the way from keys
# lost under load. They reach the peer before everything else.
for k in 1 2 3 4 5; do lumi_type "$(printf 'idle typed %04d' "$k")"; lumi_key Return; done
echo go >&"${PEER[1]}"
start=$(date +%s)
# Resident size every 2 seconds, whatever the loop below is doing.
( while kill -0 "$LUMI_PID" 2>/dev/null; do
    echo "$(( $(date +%s) - start )) $(rss)" >> rss.txt; sleep 2
  done ) &
sampler=$!
lat=() ; n=0
while [ $(( $(date +%s) - start )) -lt "$secs" ]; do
  lumi_alive || e2e_fail "lumi ended during the soak"
  n=$((n + 1))
  lumi_type "$(printf 'soak typed %04d' "$n")"
  lumi_key Return
  lumi_click $((100 + (n * 37) % 600)) $((150 + (n * 53) % 400))
  lumi_wheel 400 300 up 2
  lumi_key Left Left Right End
  # Full width on, then off again, timing both answers.
  lat+=("$(probe)") ; lat+=("$(probe)")
done
typed=$n
# The peer finishes its last file, then closes with question-mark lines.
e2e_until 600 test -s "$E2E_DIR/peer.txt" || e2e_fail "the peer did not finish"
peerout=$(cat "$E2E_DIR/peer.txt")
echo "$peerout"
val() { echo "$peerout" | awk -v k="$1" '$1 == k {print $2}'; }

# The editor's text, through "另存" (button 2, x 144..204).
lumi_click 174 46
dlg=$(lumi_window "另存为")
[ -n "$dlg" ] || e2e_fail "no save dialog"
# No window manager: put the chooser where all of it is on the screen.
xdotool windowsize --sync "$dlg" 800 560 2>/dev/null || xdotool windowsize "$dlg" 800 560
xdotool windowmove --sync "$dlg" 0 0 2>/dev/null || xdotool windowmove "$dlg" 0 0
xdotool windowfocus --sync "$dlg" 2>/dev/null || true
xdotool key --delay 40 ctrl+a
xdotool type --delay 20 -- "$E2E_DIR/edit.txt"
# The entry's completion may take a Return for itself: press "保存(S)", at
# the bottom right of the chooser.
geo=$(xwininfo -id "$dlg")
dx=$(echo "$geo" | awk '/Absolute upper-left X/ {print $4}')
dy=$(echo "$geo" | awk '/Absolute upper-left Y/ {print $4}')
dw=$(echo "$geo" | awk '/Width:/ {print $2}')
dh=$(echo "$geo" | awk '/Height:/ {print $2}')
sleep 1
xdotool mousemove --sync $((dx + dw - 45)) $((dy + dh - 23)) click 1
e2e_until 30 test -s "$E2E_DIR/edit.txt" || e2e_fail "the editor's text was not saved"
sleep 1

fail=0
verdict() { echo "check $1: $2"; [ "$2" = ok ] || fail=1; }

# Files.
for f in soak_a.bin soak_b.dat; do
  if cmp -s "peerdir/$f" "$f"; then verdict "file $f" ok; else verdict "file $f" "differs or missing"; fi
done

# Responsiveness.
printf '%s\n' "${lat[@]}" | sort -n > lat.txt
echo "idle_latency_ms $(printf '%s ' "${base[@]}")"
echo "probes $(wc -l < lat.txt)"
echo "latency_ms_median $(awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}' lat.txt)"
echo "latency_ms_p95 $(awk '{a[NR]=$1} END {print a[int(NR*0.95+0.5)]}' lat.txt)"
echo "latency_ms_max $(tail -n 1 lat.txt)"
[ "$(tail -n 1 lat.txt)" -lt 1000 ] && verdict responsiveness ok || verdict responsiveness "an answer took 1 s or more"

# Memory: the samples once 1 MB has been received (the editor's buffer is
# then full and drops scrollback).
kill "$sampler" 2>/dev/null; wait "$sampler" 2>/dev/null
rate=$(val rate_mb_s)
full=$(awk -v r="$rate" 'BEGIN {t = 1 / (r > 0 ? r : 1); print int(t) + 5}')
# Only the samples while the peer floods the line (the save dialog at the
# end brings GTK's file chooser into memory).
awk -v f="$full" -v e="$secs" '$1 >= f && $1 <= e' rss.txt > rss_full.txt
echo "rss_kb_first $(head -n 1 rss.txt | cut -d' ' -f2)"
echo "rss_kb_after_fill_min $(sort -k2 -n rss_full.txt | head -n 1 | cut -d' ' -f2)"
echo "rss_kb_after_fill_max $(sort -k2 -n rss_full.txt | tail -n 1 | cut -d' ' -f2)"
echo "rss_kb_last $(tail -n 1 rss.txt | cut -d' ' -f2)"
# Flat: the second half of the run grows by less than 2 MB over the first.
growth=$(awk 'NR==FNR {n++; next} {i++; if (i <= n / 2) { if ($2 > a) a = $2 } else { if ($2 > b) b = $2 } } END {print b - a}' rss_full.txt rss_full.txt)
echo "rss_kb_growth_second_half $growth"
[ "${growth:-0}" -lt 2048 ] && verdict memory ok || verdict memory "grew by $growth kB"

# The editor's text.
python3 - "$E2E_DIR/edit.txt" "$(val lastline)" "$typed" "$E2E_DIR/fromlumi.bin" <<'PY' || fail=1
import re, sys
text = open(sys.argv[1], "rb").read()
last, typed = int(sys.argv[2]), int(sys.argv[3])
gbk = "中文测试".encode("gbk")
def textline(i):
    pad = (i * 7) % 41
    return b"R%09d " % i + gbk[: 2 * (i % 5)] + b"abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJ"[:pad] + b"\r\n"
print("editor_bytes", len(text))
# The typed lines scroll out of the editor within a fraction of a second at
# this rate; the peer must have each one, whole and in order.
sent = open(sys.argv[4], "rb").read()
at, missing = 0, []
for k in range(1, typed + 1):
    q = sent.find(b"soak typed %04d\r\n" % k, at)
    if q < 0: missing.append(k)
    else: at = q
print("typed_lines", typed, "not_at_peer", len(missing))
idle = sum(1 for k in range(1, 6) if b"idle typed %04d\r\n" % k in sent)
print("idle_typed_lines 5 at_peer", idle)
for k in range(1, typed + 1):
    text = text.replace(b"soak typed %04d\r\n" % k, b"")
text = re.sub(rb"\xb1\xbe\xb5\xd8\xca\xd5\xb5\xbd\xce\xc4\xbc\xfe[^\n]*\n", b"", text)   # 本地收到文件…
text = text.replace(b"\xF7\xFE" + b"X" * 296 + b"\xF7\xFD", b"")
text = text.replace(b"???????????????????\n", b"")
first = text.find(b"\r\n") + 2          # the oldest line may be cut by the scrollback
m = re.match(rb"R(\d{9}) ", text[first:])
if not m:
    print("check editor text: no numbered line after the first"); sys.exit(1)
k = int(m.group(1))
expect = b"".join(textline(i) for i in range(k, last + 1))
print("editor_lines_from", k, "to", last, "kept", last - k + 1)
if text[first:] == expect:
    print("check editor text: ok")
else:
    rest = text[first:]
    n = next((j for j in range(min(len(rest), len(expect))) if rest[j] != expect[j]), min(len(rest), len(expect)))
    print("check editor text: differs at byte", n, rest[max(0, n - 60):n + 60], expect[max(0, n - 60):n + 60])
    sys.exit(1)
if missing:
    print("check typed lines: missing or out of order at the peer", missing[:5]); sys.exit(1)
print("check typed lines: ok")
PY
[ "$fail" = 0 ] && e2e_pass "soak of ${secs}s" || e2e_fail "soak found faults"
