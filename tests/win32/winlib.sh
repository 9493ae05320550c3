# Shared by the Wine end-to-end scripts, after tests/e2e/lib.sh: lumi.exe
# started in a folder of its own and its window found.

# wine_lumi_start DIR: runs $EXE (under $E2E_TIED) in DIR, its output in
# DIR.out and DIR.err, and waits for its window. Sets WIN_PID, LUMI_WID, the
# client area's screen position LUMI_X0, LUMI_Y0 and its size LUMI_SIZE
# (WxH). Without a window manager, Wine's X window is the client area itself.
wine_lumi_start() {
  WINE_LUMI_DIR=$1
  (cd "$WINE_LUMI_DIR" && exec $E2E_TIED wine "$EXE") >"$WINE_LUMI_DIR.out" 2>"$WINE_LUMI_DIR.err" &
  WIN_PID=$!
  LUMI_WID=""
  e2e_until 60 wine_lumi_window || e2e_fail "no lumi.exe window ($WINE_LUMI_DIR)"
  local geo
  geo=$(xwininfo -id "$LUMI_WID")
  LUMI_X0=$(echo "$geo" | awk '/Absolute upper-left X/ {print $4}')
  LUMI_Y0=$(echo "$geo" | awk '/Absolute upper-left Y/ {print $4}')
  LUMI_SIZE=$(echo "$geo" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h}')
}

wine_lumi_window() {
  kill -0 "$WIN_PID" 2>/dev/null || e2e_fail "lumi.exe ended at start: $(cat "$WINE_LUMI_DIR.err")"
  LUMI_WID=$(xdotool search --onlyvisible --name '^lumi串口工具$' 2>/dev/null | head -1)
  [ -n "$LUMI_WID" ]
}
