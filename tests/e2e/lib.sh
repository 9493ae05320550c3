# Helpers for end-to-end tests of the real lumi window under Xvfb.
#
#   source "$(dirname "$0")/lib.sh"
#   e2e_init                    # private X server, scratch directory, clean-up on exit
#   lumi_start                  # lumi in the scratch directory; waits for its first picture
#   lumi_click 800 45           # left click at surface coordinates
#   shot=$(lumi_shot clicked)   # screenshot of the whole screen
#   [ "$(pixel "$shot" 5 31)" = FFFF00 ] || e2e_fail "no yellow background"
#   e2e_pass
#
# Coordinates given to lumi_* and to the pixel helpers are surface
# coordinates: (0, 0) is the top-left pixel of lumi's drawing area, wherever
# the window and its header bar put it on the screen.
#
# Environment: LUMI_LAUNCH, when set, is a command that lumi_start puts in
# front of lumi (a debugger, say); LUMI_BINARY_DIR (build directory holding `lumi`, default
# <source>/build) and LUMI_SOURCE_DIR (default: two levels above this file).
# Set E2E_KEEP=1 to keep the scratch directory; on failure, the screenshots
# and lumi's output are copied to $LUMI_BINARY_DIR/e2e-artifacts/<test>/.
#
# Things to know about the window:
# - A second press within the double-click time (GTK's, 400 ms) and 5 pixels
#   of the first is a double click, which lumi ignores; lumi_click waits so
#   that its clicks are never taken for one. Use lumi_doubleclick for one.
# - Every key goes to lumi, including Tab, Enter and Esc; keys with Alt held
#   and F10 are system keys and raise nothing.
# - Nothing here sleeps for a fixed time to wait for lumi: use e2e_until with
#   a condition (a pixel, a file, a window) and a generous limit.

set -u

E2E_NAME=$(basename "${0:-e2e}" .sh)
# Processes started here end with the test even when it is killed outright.
E2E_TIED=""
setpriv --pdeathsig TERM true 2>/dev/null && E2E_TIED="setpriv --pdeathsig TERM"
LUMI_SOURCE_DIR=${LUMI_SOURCE_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
LUMI_BINARY_DIR=${LUMI_BINARY_DIR:-$LUMI_SOURCE_DIR/build}
LUMI_BIN=${LUMI_BIN:-$LUMI_BINARY_DIR/lumi}
E2E_SCREEN=${E2E_SCREEN:-1920x1200x24}
E2E_TIMEOUT=${E2E_TIMEOUT:-20}      # seconds any single wait may take

E2E_DIR=""           # scratch directory; lumi's working directory
E2E_XVFB_PID=""
LUMI_PID=""
E2E_LAUNCHER_PID=""
LUMI_WID=""          # X id of lumi's top-level window
LUMI_X0=0            # screen position of surface (0, 0)
LUMI_Y0=0
LUMI_FRAME_W=0       # top-level size minus client size (header bar, borders)
LUMI_FRAME_H=0
E2E_FAILED=0
E2E_LASTCLICK=0
E2E_PEER_PID=""      # the pty peer or cable (pty_peer, pty_cable)
E2E_KILL_PIDS=""     # further processes to end at the end (e2e_tie)
PTY_SLAVE=""         # the slave lumi.txt names (pty_wait_config)
PTY_OTHER=""         # the cable's other slave, for lumi-peer (pty_cable)

e2e_log() { echo "[$E2E_NAME] $*" >&2; }

e2e_cleanup() {
  local rc=$?
  # The pty peer or cable ends when "stop" appears; it goes before lumi, as
  # a cable unplugged first.
  if [ -n "$E2E_PEER_PID" ]; then
    touch "$E2E_DIR/stop" 2>/dev/null
    wait "$E2E_PEER_PID" 2>/dev/null
  fi
  # Only those still among this script's jobs: a finished one's id may have
  # gone to another process.
  local pid running
  running=" $(jobs -p | tr '\n' ' ') "
  for pid in $E2E_KILL_PIDS; do
    [[ $running == *" $pid "* ]] && kill "$pid" 2>/dev/null
  done
  [ -n "$LUMI_PID" ] && kill "$LUMI_PID" 2>/dev/null && wait "$LUMI_PID" 2>/dev/null
  [ -n "$E2E_LAUNCHER_PID" ] && kill "$E2E_LAUNCHER_PID" 2>/dev/null && wait "$E2E_LAUNCHER_PID" 2>/dev/null
  [ -n "$E2E_XVFB_PID" ] && kill "$E2E_XVFB_PID" 2>/dev/null && wait "$E2E_XVFB_PID" 2>/dev/null
  if [ -n "$E2E_DIR" ] && [ -d "$E2E_DIR" ]; then
    if [ "$E2E_FAILED" = 1 ] || [ "$rc" != 0 ]; then
      local keep="$LUMI_BINARY_DIR/e2e-artifacts/$E2E_NAME"
      rm -rf "$keep"; mkdir -p "$keep" && cp -r "$E2E_DIR"/. "$keep"/ 2>/dev/null
      e2e_log "artifacts kept in $keep"
    fi
    if [ "${E2E_KEEP:-0}" = 1 ]; then e2e_log "scratch kept in $E2E_DIR"; else rm -rf "$E2E_DIR"; fi
  fi
}

e2e_fail() {
  E2E_FAILED=1
  e2e_log "FAIL: $*"
  lumi_shot failure >/dev/null 2>&1 || true
  exit 1
}

e2e_pass() { e2e_log "PASS${1:+: $*}"; exit 0; }

# e2e_check CONDITION-COMMAND... -- MESSAGE: fails the test with MESSAGE
# unless the command succeeds.
e2e_check() {
  local args=() msg
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do args+=("$1"); shift; done
  shift; msg="$*"
  "${args[@]}" || e2e_fail "$msg"
}

# e2e_until SECONDS COMMAND...: runs the command until it succeeds; false when
# the time runs out.
e2e_until() {
  local limit=$1; shift
  local end=$(( $(date +%s) + limit ))
  while :; do
    "$@" && return 0
    [ "$(date +%s)" -ge "$end" ] && return 1
    sleep 0.1
  done
}

# A private X server on a display nobody uses, a scratch directory (the
# working directory from now on), and clean-up when the script ends.
e2e_init() {
  for tool in Xvfb xdotool xwininfo import convert; do
    command -v "$tool" >/dev/null || { echo "missing $tool (tools/install-deps.sh)" >&2; exit 1; }
  done
  [ -x "$LUMI_BIN" ] || { echo "no lumi at $LUMI_BIN" >&2; exit 1; }
  E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/lumi-e2e-$E2E_NAME.XXXXXX")
  rm -rf "$LUMI_BINARY_DIR/e2e-artifacts/$E2E_NAME"
  trap e2e_cleanup EXIT
  trap 'exit 130' INT TERM
  local fifo="$E2E_DIR/.display"
  mkfifo "$fifo"
  # -displayfd: the server picks a free display itself and writes its number.
  # -noreset: the server would reset when its last client left (a run that
  # starts lumi again, after a step with no window), refusing connections
  # for that moment.
  $E2E_TIED Xvfb -displayfd 3 -screen 0 "$E2E_SCREEN" -nolisten tcp -noreset 3>"$fifo" >"$E2E_DIR/xvfb.log" 2>&1 &
  E2E_XVFB_PID=$!
  local num
  read -r -t "$E2E_TIMEOUT" num <"$fifo" || { echo "Xvfb did not start" >&2; exit 1; }
  rm -f "$fifo"
  export DISPLAY=":$num"
  e2e_gtkenv
  cd "$E2E_DIR" || exit 1
}

# Keeps GTK away from the user's desktop: no accessibility bus, settings in
# memory, its files in the scratch directory E2E_DIR.
e2e_gtkenv() {
  export NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory GDK_BACKEND=x11 GTK_THEME=Adwaita
  export XDG_CONFIG_HOME="$E2E_DIR/.config" XDG_DATA_HOME="$E2E_DIR/.local" \
         XDG_CACHE_HOME="$E2E_DIR/.cache" XDG_RUNTIME_DIR="$E2E_DIR/.run"
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  unset DBUS_SESSION_BUS_ADDRESS
}

# The colour (RRGGBB) of one screen pixel in a screenshot. The first query
# of a screenshot unpacks it once beside itself (.rgb); later ones only read
# three bytes, which keeps pixel-by-pixel checks fast.
screenpixel() {
  local raw="$1.rgb" width
  if [ ! -s "$raw" ] || [ "$raw" -ot "$1" ]; then
    convert "$1" -depth 8 rgb:"$raw" 2>/dev/null || return 1
    identify -format '%w' "$1" >"$1.width" 2>/dev/null || return 1
  fi
  width=$(cat "$1.width")
  od -An -tx1 -v -j $(( ($3 * width + $2) * 3 )) -N 3 "$raw" | tr -d ' \n' | tr a-f A-F
}

# The colour (RRGGBB) of surface pixel (x, y) in a screenshot.
pixel() { screenpixel "$1" $((LUMI_X0 + $2)) $((LUMI_Y0 + $3)); }

# How many pixels of colour RRGGBB lie in the surface rectangle x y w h.
count_color() {
  local shot=$1 x=$2 y=$3 w=$4 h=$5 color
  color=$(echo "$6" | tr a-f A-F)
  convert "$shot" -crop "${w}x${h}+$((LUMI_X0 + x))+$((LUMI_Y0 + y))" -depth 8 txt:- 2>/dev/null |
    grep -c "#$color" || true
}

# A checksum of the surface rectangle x y w h, to see whether it changed.
region_sum() {
  local shot=$1 x=$2 y=$3 w=$4 h=$5
  convert "$shot" -crop "${w}x${h}+$((LUMI_X0 + x))+$((LUMI_Y0 + y))" +repage -depth 8 rgb:- | md5sum | cut -d' ' -f1
}

# The bounding box "x0 y0 x1 y1" (surface coordinates, inclusive) of the
# pixels of colour RRGGBB in the surface rectangle x y w h; empty when none.
color_box() {
  local shot=$1 x=$2 y=$3 w=$4 h=$5 color
  color=$(echo "$6" | tr a-f A-F)
  convert "$shot" -crop "${w}x${h}+$((LUMI_X0 + x))+$((LUMI_Y0 + y))" -depth 8 txt:- 2>/dev/null |
    awk -v c="#$color" -v ox="$x" -v oy="$y" -F'[,: ]+' '
      $0 ~ c { px = $1 + ox; py = $2 + oy; n++
               if (n == 1 || px < x0) x0 = px; if (n == 1 || px > x1) x1 = px
               if (n == 1 || py < y0) y0 = py; if (n == 1 || py > y1) y1 = py }
      END { if (n) print x0, y0, x1, y1 }'
}

# Screenshot of the whole screen into the scratch directory; prints its path.
lumi_shot() {
  # Numbered by the files already there: callers run this in $(...).
  local f n
  n=$(find "$E2E_DIR" -maxdepth 1 -name '[0-9]*-*.png' | wc -l)
  f="$E2E_DIR/$(printf '%02d' $((n + 1)))-${1:-shot}.png"
  import -window root "$f" 2>/dev/null || return 1
  echo "$f"
}

# A screenshot for polling: always the same file; prints its path.
lumi_peek() {
  local f="$E2E_DIR/.peek.png"
  rm -f "$f.rgb"
  import -window root "$f" 2>/dev/null || return 1
  echo "$f"
}

# True when surface pixel (x, y) on screen now has colour RRGGBB.
lumi_pixel_is() {
  local shot
  shot=$(lumi_peek) || return 1
  [ "$(pixel "$shot" "$1" "$2")" = "$(echo "$3" | tr a-f A-F)" ]
}

# True when the surface rectangle x y w h on screen now differs from the
# given checksum (from region_sum).
lumi_region_differs() {
  local shot
  shot=$(lumi_peek) || return 1
  [ "$(region_sum "$shot" "$1" "$2" "$3" "$4")" != "$5" ]
}

# Finds where the drawing area sits on the screen: its row 0 and column 0 are
# the first pure yellow ones inside the top-level window (the status strip
# and the background are yellow; the header bar never is).
e2e_find_origin() {
  local shot geo wx wy ww wh col row
  geo=$(xwininfo -id "$LUMI_WID" 2>/dev/null) || return 1
  wx=$(echo "$geo" | awk '/Absolute upper-left X/ {print $4}')
  wy=$(echo "$geo" | awk '/Absolute upper-left Y/ {print $4}')
  ww=$(echo "$geo" | awk '/Width:/ {print $2}')
  wh=$(echo "$geo" | awk '/Height:/ {print $2}')
  shot=$(mktemp "$E2E_DIR/.origin.XXXXXX.png")
  import -window root "$shot" 2>/dev/null || return 1
  row=$(convert "$shot" -crop "1x${wh}+$((wx + ww / 2))+$wy" -depth 8 txt:- 2>/dev/null |
        awk -F'[,:]' '/#FFFF00/ {print $2; exit}')
  [ -n "$row" ] || { rm -f "$shot"; return 1; }
  col=$(convert "$shot" -crop "${ww}x1+$wx+$((wy + row + 10))" -depth 8 txt:- 2>/dev/null |
        awk -F'[,:]' '/#FFFF00/ {print $1; exit}')
  rm -f "$shot"
  [ -n "$col" ] || return 1
  LUMI_X0=$((wx + col))
  LUMI_Y0=$((wy + row))
  LUMI_FRAME_W=$((ww - LUMI_CLIENT_W))
  LUMI_FRAME_H=$((wh - LUMI_CLIENT_H))
}

# Starts lumi in the scratch directory (give a lumi.txt there first if the
# test needs one) and waits until its window shows the yellow background.
# Extra arguments go to lumi. Its output goes to $E2E_DIR/lumi.log.
lumi_start() {
  LUMI_CLIENT_W=850
  LUMI_CLIENT_H=578
  local end=$(( $(date +%s) + E2E_TIMEOUT ))
  if [ -n "${LUMI_LAUNCH:-}" ]; then
    # shellcheck disable=SC2086
    $E2E_TIED $LUMI_LAUNCH "$LUMI_BIN" "$@" >"$E2E_DIR/lumi.log" 2>&1 &
    E2E_LAUNCHER_PID=$!
    # lumi is the launcher's child that runs lumi's executable. Not one whose
    # command line names it: a launcher that is a wrapper script (a pyenv
    # shim for python3) has short-lived helpers with that command line, and
    # a child forked to start lumi has it too until its exec.
    local exe p
    exe=$(readlink -f "$LUMI_BIN")
    while [ -z "$LUMI_PID" ]; do
      kill -0 "$E2E_LAUNCHER_PID" 2>/dev/null || { cat "$E2E_DIR/lumi.log" >&2; e2e_fail "$LUMI_LAUNCH ended"; }
      [ "$(date +%s)" -ge "$end" ] && e2e_fail "no lumi under $LUMI_LAUNCH"
      for p in $(pgrep -P "$E2E_LAUNCHER_PID"); do
        [ "$(readlink -f "/proc/$p/exe" 2>/dev/null)" = "$exe" ] && LUMI_PID=$p && break
      done
      [ -n "$LUMI_PID" ] || sleep 0.1
    done
  else
    $E2E_TIED "$LUMI_BIN" "$@" >"$E2E_DIR/lumi.log" 2>&1 &
    LUMI_PID=$!
  fi
  while [ -z "$LUMI_WID" ]; do
    kill -0 "$LUMI_PID" 2>/dev/null || { cat "$E2E_DIR/lumi.log" >&2; e2e_fail "lumi ended at start"; }
    [ "$(date +%s)" -ge "$end" ] && e2e_fail "no lumi window"
    LUMI_WID=$(xsearch --all --onlyvisible --pid "$LUMI_PID" --name 'lumi串口工具' | head -1)
    [ -n "$LUMI_WID" ] || sleep 0.1
  done
  e2e_until "$E2E_TIMEOUT" e2e_find_origin || e2e_fail "lumi's window shows no picture"
  xdotool windowfocus --sync "$LUMI_WID" 2>/dev/null || true
  e2e_log "lumi $LUMI_PID window $LUMI_WID, surface at $LUMI_X0,$LUMI_Y0 on $DISPLAY"
}

# --- peers on pseudo-terminals -------------------------------------------------

# pty_peer [ARGS...] <<'PY' ... PY: runs the Python peer read from standard
# input in the background, sys.argv[1] the scratch directory and ARGS after
# it; `from testpty import rawpty` gives it a pair that is raw before anything
# opens the slave. Its output goes to peer.log. It must end once the file
# "stop" appears: the clean-up creates it and waits for the peer.
pty_peer() {
  local code
  code=$(cat)
  PYTHONPATH="$LUMI_SOURCE_DIR/tests/support" python3 -c "$code" "$E2E_DIR" "$@" >"$E2E_DIR/peer.log" 2>&1 &
  E2E_PEER_PID=$!
}

# pty_recorder: the recording peer of tests/support/recpeer.py (every byte
# from lumi in peer.in); waits for its lumi.txt and sets PTY_SLAVE.
pty_recorder() {
  pty_peer <"$LUMI_SOURCE_DIR/tests/support/recpeer.py"
  pty_wait_config
}

# printf BYTES | peer_send: the recording peer sends BYTES (after what it was
# given before has gone out).
peer_send() {
  e2e_until "$E2E_TIMEOUT" test ! -e "$E2E_DIR/send" || e2e_fail "the peer sent nothing"
  cat >"$E2E_DIR/send.part" && mv "$E2E_DIR/send.part" "$E2E_DIR/send"
}

# pty_cable [--hold] [WORDS...]: the null-modem cable of tests/support/ptycable.py
# (lumi.txt names one end with WORDS after the rate; lumi-peer opens the
# other), its output in cable.log; waits for it to be ready and sets
# PTY_SLAVE and PTY_OTHER.
pty_cable() {
  PYTHONPATH="$LUMI_SOURCE_DIR/tests/support" \
    python3 "$LUMI_SOURCE_DIR/tests/support/ptycable.py" "$E2E_DIR" "$@" >"$E2E_DIR/cable.log" 2>&1 &
  E2E_PEER_PID=$!
  pty_wait_config
  PTY_OTHER=$(cat "$E2E_DIR/other.port")
}

# Waits until the peer has written lumi.txt and sets PTY_SLAVE to the port
# it names.
pty_wait_config() {
  e2e_until "$E2E_TIMEOUT" test -s "$E2E_DIR/lumi.txt" || e2e_fail "the peer wrote no lumi.txt"
  PTY_SLAVE=$(cut -d' ' -f1 "$E2E_DIR/lumi.txt")
}

# e2e_tie PID: the process is ended with the test.
e2e_tie() { E2E_KILL_PIDS="$E2E_KILL_PIDS $1"; }

# e2e_holds PID PATH: true when the process has PATH open.
e2e_holds() {
  local fd
  for fd in /proc/"$1"/fd/*; do
    [ "$(readlink "$fd" 2>/dev/null)" = "$2" ] && return 0
  done
  return 1
}

# lumi_connect [PATH]: clicks "连接" (on the 850-pixel surface: u = 12, button
# i centred at 72 i + 30) and waits until lumi holds PATH (default PTY_SLAVE).
lumi_connect() {
  local path=${1:-$PTY_SLAVE}
  lumi_click 534 46
  e2e_until "$E2E_TIMEOUT" e2e_holds "$LUMI_PID" "$path" || e2e_fail "lumi did not open $path"
}

# True while lumi runs.
lumi_alive() { kill -0 "$LUMI_PID" 2>/dev/null; }

lumi_move() {
  xdotool mousemove --sync $((LUMI_X0 + $1)) $((LUMI_Y0 + $2))
}

# A left click at surface (x, y), never close enough in time to the previous
# one to count as a double click.
lumi_click() {
  local now wait
  now=$(date +%s%3N)
  wait=$((E2E_LASTCLICK + 600 - now))
  [ "$wait" -gt 0 ] && sleep "$(printf '0.%03d' "$wait")"
  lumi_move "$1" "$2"
  xdotool click 1
  E2E_LASTCLICK=$(date +%s%3N)
}

lumi_doubleclick() {
  lumi_move "$1" "$2"
  xdotool click --repeat 2 --delay 50 1
  E2E_LASTCLICK=$(date +%s%3N)
}

# A drag with the left button from (x1, y1) to (x2, y2).
lumi_drag() {
  lumi_move "$1" "$2"
  xdotool mousedown 1
  lumi_move "$3" "$4"
  xdotool mouseup 1
  E2E_LASTCLICK=$(date +%s%3N)
}

# Wheel notches at surface (x, y): lumi_wheel x y up|down [count]
lumi_wheel() {
  local button=4
  [ "$3" = down ] && button=5
  lumi_move "$1" "$2"
  xdotool click --repeat "${4:-1}" --delay 30 "$button"
}

# Keys by xdotool name (Return, BackSpace, shift+a, ctrl+c, Shift_R ...).
lumi_key() {
  xdotool windowfocus --sync "$LUMI_WID" 2>/dev/null || true
  xdotool key --delay 40 "$@"
}

# Text typed key by key; non-ASCII characters are typed as their own keysyms.
lumi_type() {
  xdotool windowfocus --sync "$LUMI_WID" 2>/dev/null || true
  xdotool type --delay 40 -- "$1"
}

# Sets the size of lumi's client area (the drawing area) to w x h.
lumi_resize() {
  xdotool windowsize --sync "$LUMI_WID" $(($1 + LUMI_FRAME_W)) $(($2 + LUMI_FRAME_H)) 2>/dev/null ||
    xdotool windowsize "$LUMI_WID" $(($1 + LUMI_FRAME_W)) $(($2 + LUMI_FRAME_H))
  LUMI_CLIENT_W=$1
  LUMI_CLIENT_H=$2
}

# Clicks the close box at the right end of the header bar, the way a user
# closes the window (there is no window manager to ask).
lumi_close() {
  xdotool mousemove --sync $((LUMI_X0 + LUMI_CLIENT_W - 23)) $((LUMI_Y0 - 24)) click 1
}

# Waits for lumi to end and puts its exit status in LUMI_EXIT; false when it
# does not end. (Not in $(...): only this shell can wait for lumi.)
lumi_wait_exit() {
  e2e_until "$E2E_TIMEOUT" bash -c "! kill -0 $LUMI_PID 2>/dev/null" || return 1
  LUMI_EXIT=0
  wait "$LUMI_PID" 2>/dev/null || LUMI_EXIT=$?
  LUMI_PID=""
}

# xsearch ARGS...: the ids `xdotool search ARGS` finds, one a line; nothing
# when there is no such window. This Debian's xdotool dies on the X error
# that a window destroyed in the middle of its search raises (GTK makes and
# drops windows of its own while a dialog opens or closes), and then exits
# as it does when nothing matched: a search that met an X error is made
# again, so an empty answer means that no window matched. False when every
# try met one.
xsearch() {
  local out try
  for try in 1 2 3 4 5 6 7 8 9 10; do
    out=$(xdotool search "$@" 2>&1)
    if ! printf '%s\n' "$out" | grep -q 'X Error'; then
      printf '%s\n' "$out" | grep -E '^[0-9]+$'
      return 0
    fi
    sleep 0.05
  done
  return 1
}

# The X id of a visible window of lumi with the given title, waiting for it
# to appear; empty when it does not.
lumi_window() {
  local title=$1 id=""
  local end=$(( $(date +%s) + E2E_TIMEOUT ))
  while [ -z "$id" ] && [ "$(date +%s)" -lt "$end" ]; do
    id=$(xsearch --all --onlyvisible --pid "$LUMI_PID" --name "$title" | grep -v "^$LUMI_WID\$" | head -1)
    [ -n "$id" ] || sleep 0.1
  done
  echo "$id"
}

# True when no visible window of lumi has the given title (other than the
# main window); false too when the search could not be made.
lumi_nowindow() {
  local ids
  ids=$(xsearch --all --onlyvisible --pid "$LUMI_PID" --name "$1") || return 1
  ! printf '%s\n' "$ids" | grep -v "^$LUMI_WID\$" | grep -q .
}

# Answers lumi's question window titled $1 with the keys that follow, and
# waits for it to go. A dialog that has just been mapped and focused may
# not take keys yet; the keys then go again until the window is gone (a few
# tries). False when it stays.
lumi_answer() {
  local title=$1 q try
  shift
  for try in 1 2 3 4 5; do
    q=$(lumi_window "$title")
    [ -n "$q" ] || return 0
    xdotool windowfocus --sync "$q" 2>/dev/null || continue
    xdotool key "$@"
    e2e_until 2 lumi_nowindow "$title" && return 0
  done
  return 1
}

# Puts a path into the file chooser titled $1 and confirms it. The path goes
# in through the clipboard in one piece (typed key by key, a path met GTK's
# inline completion and lost keys now and then); Ctrl+L opens the location
# entry in either kind of chooser, Delete drops GTK's inline completion. A
# chooser still open after a few seconds is given the path again. Leaves the
# path in the clipboard.
lumi_choose() {
  local dlg try
  dlg=$(lumi_window "$1")
  [ -n "$dlg" ] || e2e_fail "no $1 chooser"
  printf '%s' "$2" | xclip -selection clipboard -i
  for try in 1 2 3; do
    lumi_nowindow "$1" && return 0
    # Keys go wherever the focus is: none unless the chooser has it.
    xdotool windowfocus --sync "$dlg" 2>/dev/null || continue
    sleep 0.5   # the chooser takes its keys once it has settled
    xdotool key ctrl+l
    sleep 0.3
    xdotool key ctrl+a ctrl+v
    sleep 0.3
    xdotool key Delete Return
    e2e_until 5 lumi_nowindow "$1" && return 0
  done
  e2e_fail "the $1 chooser stayed open"
}
