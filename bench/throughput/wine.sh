#!/usr/bin/env bash
# lumi.exe under Wine: the throughput of run.sh with COM7 linked to the
# pseudo-terminal, and what an idle lumi.exe costs, unconnected and
# connected to a silent line.
#
#   bench/throughput/wine.sh [SIZES...]      (default: 2000000 20000000)
#
# REPEAT (default 3) pairs of each size and kind, lumi.exe and cat in turn as
# in run.sh (CAT=0 leaves cat out). IDLE (default 60) seconds of each idle
# state, measured in CPU ticks (1/100 s) of the lumi.exe process and of the
# Wine server, which does the waiting for Wine's I/O; IDLE=0 leaves it out.
# LUMI_WINDOWS_DIR names the Windows build (default: <source>/build-windows,
# from tools/windows.sh build). Starts its own X server and Wine prefix.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../tests/e2e/lib.sh"
source "$here/common.sh"
throughput_sizes "$@"
EXE=${LUMI_WINDOWS_DIR:-$LUMI_SOURCE_DIR/build-windows}/lumi.exe
[ -f "$EXE" ] || { echo "no $EXE (tools/windows.sh build)" >&2; exit 1; }
command -v wine >/dev/null || { echo "missing wine" >&2; exit 1; }

# lib.sh's X server and scratch directory; lumi_start is not used (the
# window is Wine's), so LUMI_BIN need not exist.
LUMI_BIN=/bin/true
e2e_init
throughput_feed "$E2E_DIR/feed"
export WINEPREFIX="$E2E_DIR/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
e2e_log "preparing a Wine prefix"
wineboot -i >"$E2E_DIR/wineboot.log" 2>&1
wineserver -w
wineserver >"$E2E_DIR/wineserver.log" 2>&1
COM7="$WINEPREFIX/dosdevices/com7"
WIN_PID=""
stopwine() {
  [ -n "$WIN_PID" ] && kill "$WIN_PID" 2>/dev/null
  wineserver -k 2>/dev/null
}
trap 'stopwine; e2e_cleanup' EXIT

ticks() { if [ -n "$1" ] && [ -r "/proc/$1/stat" ]; then awk '{print $14 + $15}' "/proc/$1/stat"; else echo 0; fi; }

# Starts lumi.exe in the scratch directory with ARGS; sets WIN_PID (the
# process that runs lumi.exe), LUMI_WID and the surface's place.
winstart() {
  (exec wine "$EXE" "$@") >"$E2E_DIR/win.out" 2>"$E2E_DIR/win.err" &
  WIN_PID=""; LUMI_WID=""
  found() {
    WIN_PID=$(pgrep -x lumi.exe | head -1)
    LUMI_WID=$(xdotool search --onlyvisible --name '^lumi串口工具$' 2>/dev/null | head -1)
    [ -n "$WIN_PID" ] && [ -n "$LUMI_WID" ]
  }
  e2e_until 60 found || e2e_fail "no lumi.exe window"
  # Without a window manager, Wine's X window is the client area itself.
  local geo
  geo=$(xwininfo -id "$LUMI_WID")
  LUMI_X0=$(echo "$geo" | awk '/Absolute upper-left X/ {print $4}')
  LUMI_Y0=$(echo "$geo" | awk '/Absolute upper-left Y/ {print $4}')
  e2e_until 60 lumi_pixel_is 0 0 FFFF00 || e2e_fail "lumi.exe's window shows no picture"
}

winstop() {
  kill "$WIN_PID" 2>/dev/null
  e2e_until 30 bash -c "! kill -0 $WIN_PID 2>/dev/null"
  WIN_PID=""
  wineserver -w 2>/dev/null
  wineserver >>"$E2E_DIR/wineserver.log" 2>&1
}

results=()
lumirun() {
  coproc FEED { FEED_PORT=COM7 FEED_LINK="$COM7" "$E2E_DIR/feed" "$kind" "$size"; }
  read -r -u "${FEED[0]}" slave
  winstart
  # Under Wine the first open now and then takes the pseudo-terminal for no
  # serial line (tests/win32/e2e_lumi.sh); a second "连接" opens it.
  local try
  for try in 1 2 3; do
    lumi_click 534 46
    e2e_until 10 grep -q '打开串口COM7\(成功\|失败\)' "$E2E_DIR/win.err" && grep -q '打开串口COM7成功' "$E2E_DIR/win.err" && break
  done
  echo "go $WIN_PID $LUMI_X0 $((LUMI_Y0 + 400)) 850 178" >&"${FEED[1]}"
  line=""
  read -r -u "${FEED[0]}" line || true
  wait "$FEED_PID" || e2e_fail "feed failed for $kind $size"
  results+=("lumi.exe $line pair $pair")
  e2e_log "$line"
  winstop
}
catrun() {
  coproc FEED { "$E2E_DIR/feed" "$kind" "$size"; }
  read -r -u "${FEED[0]}" slave
  stty -F "$slave" raw -echo
  cat "$slave" >/dev/null 2>&1 &
  catpid=$!
  echo "go $catpid $LUMI_X0 $((LUMI_Y0 + 400)) 850 178" >&"${FEED[1]}"
  line=""
  read -r -u "${FEED[0]}" line || true
  wait "$FEED_PID"
  kill "$catpid" 2>/dev/null; wait "$catpid" 2>/dev/null
  results+=("cat $line pair $pair")
  e2e_log "cat: $line"
}

e2e_log "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
for size in "${sizes[@]}"; do
  for kind in ascii mixed; do
    for pair in $(seq "${REPEAT:-3}"); do
      if [ "${CAT:-1}" != 1 ]; then lumirun
      elif [ $((pair % 2)) = 1 ]; then lumirun; catrun
      else catrun; lumirun
      fi
    done
  done
done

idle=${IDLE:-60}
if [ "$idle" -gt 0 ]; then
  # A silent line: a pty that nobody writes to, as COM7.
  python3 -c 'import os, pty, sys, time, tty
m, s = pty.openpty(); tty.setraw(s); name = os.ttyname(s); os.close(s)
os.symlink(name, sys.argv[1] + ".new"); os.replace(sys.argv[1] + ".new", sys.argv[1])
while not os.path.exists(sys.argv[2]): time.sleep(0.2)' "$COM7" "$E2E_DIR/stop" &
  E2E_PEER_PID=$!
  e2e_until 10 test -L "$COM7" || e2e_fail "no COM7"
  for state in unconnected connected; do
    if [ "$state" = connected ]; then winstart COM7 115200; else winstart; fi
    [ "$state" = unconnected ] || e2e_until 20 grep -q '打开串口COM7成功' "$E2E_DIR/win.err" ||
      e2e_fail "COM7 did not open: $(cat "$E2E_DIR/win.err")"
    sleep 5   # start-up settles
    server=$(pgrep '^wineserver' | head -1)
    a=$(ticks "$WIN_PID"); b=$(ticks "$server")
    sleep "$idle"
    results+=("idle $state: lumi.exe $(( $(ticks "$WIN_PID") - a )) ticks, wineserver $(( $(ticks "$server") - b )) ticks in $idle s")
    e2e_log "${results[-1]}"
    winstop
  done
fi
e2e_log "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%s\n' "${results[@]}"
printf '%s\n' "${results[@]}" | grep -v '^idle' | sed 's/^lumi.exe /lumi /' | throughput_summary
printf '%s\n' "${results[@]}" | grep -v '^idle' | sed 's/^lumi.exe /lumi /' | throughput_pairs
