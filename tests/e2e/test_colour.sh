#!/usr/bin/env bash
# Coloured logs in the real window: a board on a pseudo-terminal prints
# ESP-IDF's and Zephyr's coloured lines, cut into small writes anywhere in
# their escape sequences. lumi shows them in their colours with none of the
# sequences' bytes; "另存" writes the text without them; the capture log
# (log= in lumi.txt) keeps every byte as it came. Then the find line: Ctrl+F,
# a word, its match marked on screen and counted in the status bar, Enter
# going round the end with a note, Esc closing it with nothing typed into
# the text.
source "$(dirname "$0")/lib.sh"
e2e_init
command -v python3 >/dev/null || { echo "missing python3" >&2; exit 1; }

pty_cable --pieces log=capture.bin
lumi_start
lumi_connect
e2e_until "$E2E_TIMEOUT" test -e capture.bin || e2e_fail "the capture log was not created"

# The board's lines, as the frameworks print them (ESC [ 0 ; 32 m ...).
python3 - <<'PY'
import random
esc = "\x1b"
lines = [
    esc + "[0;32mI (29) boot: ESP-IDF v5.1.2 2nd stage bootloader" + esc + "[0m\n",
    esc + "[0;32mI (312) cpu_start: Starting scheduler on PRO CPU." + esc + "[0m\n",
    "D (318) heap_init: At 3FFAE6E0 len 00001920 (6 KiB): DRAM\n",
    esc + "[0;33mW (1045) wifi: Haven't to connect to a suitable AP now!" + esc + "[0m\n",
    esc + "[0;31mE (2051) spi_flash: Detected size(4096k) smaller than the size in the binary image header(8192k)." + esc + "[0m\n",
    "*** Booting Zephyr OS build v3.5.0 ***\r\n",
    "[00:00:00.003,000] " + esc + "[1;33m<wrn> i2c_nrfx_twim: ERROR 0x0bae0001" + esc + "[0m\r\n",
    "[00:00:01.250,000] " + esc + "[1;31m<err> main: sensor not ready" + esc + "[0m\r\n",
    esc + "]0;uart:~" + esc + "\\" + esc + "[1;32muart:~$ " + esc + "[m\r\n",
]
data = "".join(lines).encode()
open("say.bin", "wb").write(data)
# What lumi must show and save: the text without the sequences.
import re
clean = re.sub(rb"\x1b\][^\x1b\x07]*(\x07|\x1b\\)", b"", data)
clean = re.sub(rb"\x1b\[[0-9;]*m", b"", clean)
open("clean.want", "wb").write(clean)
PY
cp say.bin say.part && mv say.part say

shades() {
  local shot
  shot=$(lumi_shot "${1:-colours}")
  green=$(count_color "$shot" 0 90 850 488 006400)       # I: ESC[0;32m
  amber=$(count_color "$shot" 0 90 850 488 755000)       # W and <wrn>: yellow on white
  red=$(count_color "$shot" 0 90 850 488 B00000)         # E and <err>: ESC[0;31m
  plain=$(count_color "$shot" 0 90 850 488 FF0000)       # lines without colour
  [ "$green" -gt 300 ] && [ "$amber" -gt 300 ] && [ "$red" -gt 300 ] && [ "$plain" -gt 300 ]
}
e2e_until "$E2E_TIMEOUT" shades || e2e_fail "colours: green $green, amber $amber, red $red, plain $plain"
e2e_log "pixels: green $green, amber $amber, red $red, plain red $plain"

# Every byte in the log as it came down the line.
e2e_until "$E2E_TIMEOUT" cmp -s tolumi.bin capture.bin ||
  e2e_fail "the log ($(stat -c %s capture.bin) bytes) differs from the line ($(stat -c %s tolumi.bin) bytes)"

lumi_click 174 46                        # "另存"
lumi_choose "另存为" "$E2E_DIR/saved"
e2e_until "$E2E_TIMEOUT" test -s saved.txt || e2e_fail "saved.txt not written"
cmp -s clean.want saved.txt || e2e_fail "saved text differs: $(cmp clean.want saved.txt; od -c saved.txt | head -5)"
grep -q $'\x1b' saved.txt && e2e_fail "the saved text holds an ESC"

# Find: a word of the W line, its match marked, the count in the status
# line (which lumi also writes on stderr).
lumi_click 300 300
lumi_key ctrl+f
lumi_type "WIFI"
marked() { [ "$(count_color "$(lumi_shot find)" 0 90 850 488 FFD890)" -gt 100 ]; }
e2e_until "$E2E_TIMEOUT" marked || e2e_fail "the match is not marked"
e2e_until "$E2E_TIMEOUT" grep -q '第1个，共1个' lumi.log || e2e_fail "no count in the status bar: $(tail -3 lumi.log)"
lumi_key Return
e2e_until "$E2E_TIMEOUT" grep -q '第1个，共1个，已从头找起' lumi.log || e2e_fail "no note of the wrap: $(tail -3 lumi.log)"
lumi_type "x"
e2e_until "$E2E_TIMEOUT" grep -q '没有找到“WIFIx”' lumi.log || e2e_fail "no word of a needle not found: $(tail -3 lumi.log)"
lumi_key Escape
closed() { [ "$(count_color "$(lumi_shot closed)" 0 90 850 488 FFD890)" = 0 ]; }
e2e_until "$E2E_TIMEOUT" closed || e2e_fail "the find line did not close"
# Nothing of the find went into the text: a typed line goes out alone.
lumi_type "ok"
lumi_key Return
printf 'ok\r\n' >typed.want
e2e_until "$E2E_TIMEOUT" cmp -s typed.want fromlumi.bin || e2e_fail "the line got $(od -c fromlumi.bin | head -3)"
lumi_alive || e2e_fail "lumi ended"
e2e_pass
