#!/usr/bin/env bash
# Files through the real choosers: a path far longer than 500 bytes is loaded
# and saved back to the same file (never to a name cut short), a named pipe
# chosen in "读入" is refused without the window ever waiting on it, and a
# euro sign pasted from another program arrives as "?".
source "$(dirname "$0")/lib.sh"
command -v xclip >/dev/null || { echo "missing xclip (tools/install-deps.sh)" >&2; exit 1; }
PING="$LUMI_SOURCE_DIR/tests/e2e/wmping.py"

button_x() { echo $(($1 * 72 + 30)); }   # an 850-pixel surface: u = 12

e2e_init
# A path of about 1,000 bytes: four folders of 200 bytes and a long name.
long="$E2E_DIR"
for i in 1 2 3 4; do long="$long/$(head -c 200 /dev/zero | tr '\0' d)$i"; done
mkdir -p "$long"
long="$long/$(head -c 150 /dev/zero | tr '\0' f).txt"
printf old >"$long"
[ ${#long} -gt 900 ] || e2e_fail "the path is only ${#long} bytes"
mkfifo "$E2E_DIR/pipe.txt"
lumi_start

# --- the long path: loaded, changed, saved to itself ---------------------------
lumi_click "$(button_x 0)" 46            # 读入
lumi_choose "打开" "$long"
lumi_click 400 300
lumi_type "+"
lumi_click "$(button_x 1)" 46            # 保存
e2e_until "$E2E_TIMEOUT" eval '[ "$(cat "$long")" = old+ ]' || e2e_fail "the long file holds $(cat "$long")"
[ -z "$(find "$E2E_DIR" -newer "$long" -type f ! -name '*.log' ! -name '*.png' 2>/dev/null)" ] ||
  e2e_fail "another file was written: $(find "$E2E_DIR" -newer "$long" -type f)"

# --- a named pipe: refused at once ----------------------------------------------
lumi_click "$(button_x 0)" 46            # 读入 (the text is saved: no question)
lumi_choose "打开" "$E2E_DIR/pipe.txt"
ms=$(python3 "$PING" "$LUMI_WID" 5000) || e2e_fail "the window does not answer after choosing a pipe"
e2e_log "ping answer after the pipe was chosen: $ms ms"
lumi_shot pipe >/dev/null
# The editor kept its text and its file: another change saves to the long path.
# A click into the text first, as for the first change: once, on a loaded
# machine, the key right after the chooser closed never reached the text.
lumi_click 400 300
lumi_type "!"
lumi_click "$(button_x 1)" 46
e2e_until "$E2E_TIMEOUT" eval '[ "$(cat "$long")" = old+! ]' || e2e_fail "the long file holds $(cat "$long")"

# --- the euro sign from the clipboard ---------------------------------------------
printf 'a\xe2\x82\xacb' | xclip -selection clipboard -i
lumi_click "$(button_x 3)" 46            # 清空 (saved: no question)
lumi_click 400 300
lumi_key ctrl+v
lumi_click "$(button_x 2)" 46            # 另存
lumi_choose "另存为" "$E2E_DIR/euro.txt"
e2e_until "$E2E_TIMEOUT" test -s euro.txt || e2e_fail "euro.txt not written"
got=$(od -An -tx1 euro.txt | tr -d ' \n')
[ "$got" = 613f62 ] || e2e_fail "pasted bytes $got, want 61 3f 62 (a ? b)"
lumi_shot euro >/dev/null
e2e_pass
