#!/usr/bin/env bash
# lumi.exe's colours from escape sequences under Wine, on COM7 (one end of a
# null-modem cable of pseudo-terminals, tests/support/ptycable.py): the board
# prints ESP-IDF's and Zephyr's coloured lines in writes of a few bytes, cut
# anywhere in their sequences. The window shows them in their colours with
# no byte of the sequences, "另存" (through the Windows save dialog) writes
# the text without them, and the capture log (log= in lumi.txt) holds every
# byte as it came. Then the find line: Ctrl+F, a word, its match marked.
#
#   tests/win32/e2e_colour.sh WINDOWS_BUILD_DIR LINUX_BUILD_DIR
#
# DISPLAY (an X server without a window manager) and WINEPREFIX (a prepared
# prefix) come from the caller, tools/windows.sh. The picture stays in
# WINDOWS_BUILD_DIR as lumi-e2e-colour-windows.png; on failure the scratch
# directory goes to WINDOWS_BUILD_DIR/e2e-artifacts/e2e_colour/.
[ $# = 2 ] || { echo "usage: $0 WINDOWS_BUILD_DIR LINUX_BUILD_DIR" >&2; exit 2; }
winout=$(cd "$1" && pwd) || exit 2
linuxout=$(cd "$2" && pwd) || exit 2
: "${DISPLAY:?DISPLAY must be set}" "${WINEPREFIX:?WINEPREFIX must be set}"
LUMI_BIN="$linuxout/lumi"        # lib.sh looks for it; lumi.exe is what runs
LUMI_BINARY_DIR=$winout          # where lib.sh keeps the artifacts of a failure
EXE="$winout/lumi.exe"
source "$(dirname "$0")/../e2e/lib.sh"
source "$(dirname "$0")/winlib.sh"

[ -f "$EXE" ] || { echo "missing $EXE" >&2; exit 1; }
for tool in wine xdotool xwininfo import convert python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool (tools/install-deps.sh)" >&2; exit 1; }
done

WIN_PID=""
SERVER_UP=""
COM7="$WINEPREFIX/dosdevices/com7"
win_cleanup() {
  local rc=$?
  if [ -n "$WIN_PID" ]; then kill "$WIN_PID" 2>/dev/null; wait "$WIN_PID" 2>/dev/null; fi
  rm -f "$COM7"
  [ -n "$SERVER_UP" ] && wineserver -w 2>/dev/null
  (exit "$rc")
  e2e_cleanup
}
E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/lumi-e2e-win32-colour.XXXXXX")
rm -rf "$LUMI_BINARY_DIR/e2e-artifacts/$E2E_NAME"
trap win_cleanup EXIT
trap 'exit 130' INT TERM
cd "$E2E_DIR" || exit 1

# The board's lines (as tests/e2e/test_colour.sh prints them) and the text
# lumi must show and save.
python3 - <<'PY'
import re
esc = "\x1b"
lines = [
    esc + "[0;32mI (29) boot: ESP-IDF v5.1.2 2nd stage bootloader" + esc + "[0m\r\n",
    esc + "[0;32mI (312) cpu_start: Starting scheduler on PRO CPU." + esc + "[0m\r\n",
    "D (318) heap_init: At 3FFAE6E0 len 00001920 (6 KiB): DRAM\r\n",
    esc + "[0;33mW (1045) wifi: Haven't to connect to a suitable AP now!" + esc + "[0m\r\n",
    esc + "[0;31mE (2051) spi_flash: Detected size(4096k) smaller than the size in the binary image header." + esc + "[0m\r\n",
    "[00:00:00.003,000] " + esc + "[1;33m<wrn> i2c_nrfx_twim: ERROR 0x0bae0001" + esc + "[0m\r\n",
    "[00:00:01.250,000] " + esc + "[1;31m<err> main: sensor not ready" + esc + "[0m\r\n",
    esc + "]0;uart:~" + esc + "\\" + esc + "[1;32muart:~$ " + esc + "[m\r\n",
]
data = "".join(lines).encode()
open("say.bin", "wb").write(data)
clean = re.sub(rb"\x1b\][^\x1b\x07]*(\x07|\x1b\\)", b"", data)
clean = re.sub(rb"\x1b\[[0-9;]*m", b"", clean)
open("clean.want", "wb").write(clean)
PY

pty_cable --pieces
ln -sfn "$PTY_SLAVE" "$COM7"
mkdir -p win
printf 'COM7 115200 log=capture.bin\r\n' >win/lumi.txt
wineserver -w
wineserver >wineserver.log 2>&1 && SERVER_UP=1
wine_lumi_start win
e2e_until 60 lumi_pixel_is 0 0 FFFF00 || e2e_fail "lumi.exe's window shows no picture"
e2e_log "lumi.exe window $LUMI_WID at $LUMI_X0,$LUMI_Y0 on $DISPLAY"

# "连接"; a first open that Wine refused (see e2e_lumi.sh) is clicked again.
connect_answered() { grep -q '打开串口COM7\(成功\|失败\)' win.err; }
lumi_click 534 46
e2e_until "$E2E_TIMEOUT" connect_answered || e2e_fail "no answer to 连接: $(cat win.err)"
if ! grep -q '打开串口COM7成功' win.err; then
  e2e_log "the first connect failed, once more: $(grep '打开串口' win.err)"
  lumi_click 534 46
  e2e_until "$E2E_TIMEOUT" grep -q '打开串口COM7成功' win.err || e2e_fail "COM7 did not open: $(cat win.err)"
fi
e2e_until "$E2E_TIMEOUT" test -e win/capture.bin || e2e_fail "the capture log was not created: $(cat win.err)"

cp say.bin say.part && mv say.part say
shades() {
  local shot
  shot=$(lumi_shot "${1:-colours}")
  green=$(count_color "$shot" 0 90 850 488 006400)
  amber=$(count_color "$shot" 0 90 850 488 755000)
  red=$(count_color "$shot" 0 90 850 488 B00000)
  plain=$(count_color "$shot" 0 90 850 488 FF0000)
  [ "$green" -gt 300 ] && [ "$amber" -gt 300 ] && [ "$red" -gt 300 ] && [ "$plain" -gt 300 ]
}
e2e_until "$E2E_TIMEOUT" shades || e2e_fail "colours: green $green, amber $amber, red $red, plain $plain"
e2e_log "pixels: green $green, amber $amber, red $red, plain red $plain"
convert "$(lumi_peek)" -crop "850x578+$LUMI_X0+$LUMI_Y0" +repage "$winout/lumi-e2e-colour-windows.png"

# The capture log: written out within a second of the last byte.
e2e_until "$E2E_TIMEOUT" cmp -s tolumi.bin win/capture.bin ||
  e2e_fail "the log ($(stat -c %s win/capture.bin) bytes) differs from the line ($(stat -c %s tolumi.bin) bytes)"

# "另存" through the Windows dialog, the file named by its Z: path.
lumi_click 174 46
dialog=""
find_dialog() { dialog=$(xdotool search --onlyvisible --name '^(Save As|另存为|保存)$' 2>/dev/null | head -1); [ -n "$dialog" ]; }
e2e_until "$E2E_TIMEOUT" find_dialog || e2e_fail "no save dialog"
eval "$(xdotool getwindowgeometry --shell "$dialog")"
xdotool mousemove --sync $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
xdotool type --delay 30 -- "Z:$(echo "$E2E_DIR/saved.txt" | tr / '\\')"
xdotool key --delay 40 Return
e2e_until "$E2E_TIMEOUT" test -s saved.txt || e2e_fail "saved.txt not written: $(tail -3 win.err)"
cmp -s clean.want saved.txt || e2e_fail "saved text differs: $(cmp clean.want saved.txt; od -c saved.txt | head -5)"

# The find line: a word of the W line, its match marked.
lumi_click 300 300
xdotool key --delay 40 ctrl+f
xdotool type --delay 40 -- "wifi"
marked() { [ "$(count_color "$(lumi_shot find)" 0 90 850 488 FFD890)" -gt 100 ]; }
e2e_until "$E2E_TIMEOUT" marked || e2e_fail "the match is not marked"
e2e_until "$E2E_TIMEOUT" grep -q '第1个，共1个' win.err || e2e_fail "no count in the status bar: $(tail -3 win.err)"
xdotool key --delay 40 Escape
kill -0 "$WIN_PID" 2>/dev/null || e2e_fail "lumi.exe ended"
e2e_pass
