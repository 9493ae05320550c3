#!/usr/bin/env bash
# The editor and the X clipboard: UTF-8 Chinese put there by another program
# is pasted as GBK with CR LF line ends (checked in the file "另存" writes);
# a selection copied in lumi is read back from the clipboard as UTF-8.
source "$(dirname "$0")/lib.sh"
command -v xclip >/dev/null || { echo "missing xclip (tools/install-deps.sh)" >&2; exit 1; }

TOP=90
CELL=12

button_x() {
  local w=850 u=24
  [ $((11 * 144)) -lt "$w" ] || u=$((w / 66))
  echo $(($1 * 6 * u + 5 * u / 2))
}

clip_is() { [ "$(xclip -selection clipboard -o 2>/dev/null | od -An -tx1 | tr -d ' \n')" = "$1" ]; }

e2e_init
lumi_start

# --- paste: UTF-8 in, GBK in the editor --------------------------------------
printf '你好ab\nc' | xclip -selection clipboard -i
lumi_key ctrl+v
# 你好ab CR LF c: the end block stands after c on the second row.
e2e_until "$E2E_TIMEOUT" lumi_pixel_is $((1 * CELL + 6)) $((TOP + 30 + 5)) FF0000 || e2e_fail "the paste is not shown"
lumi_click "$(button_x 2)" 46           # "另存"
lumi_choose "另存为" "$E2E_DIR/pasted.txt"
e2e_until "$E2E_TIMEOUT" test -s pasted.txt || e2e_fail "pasted.txt not written"
got=$(od -An -tx1 pasted.txt | tr -d ' \n')
want=c4e3bac361620d0a63      # 你好 in GBK, a b CR LF c
[ "$got" = "$want" ] || e2e_fail "pasted bytes $got, want $want"

# --- copy: the first character selected with the left Shift ------------------
lumi_key Up Home
lumi_key shift+Right
lumi_click "$(button_x 4)" 46           # "复制"
# 你好 in UTF-8: the selection is 你 and the pair under the cursor, 好.
e2e_until "$E2E_TIMEOUT" clip_is e4bda0e5a5bd || e2e_fail "clipboard holds $(xclip -selection clipboard -o 2>/dev/null | od -An -tx1)"

# Ctrl+C before any connection copies too: the whole first line, its line
# end as the editor keeps it (CR LF).
lumi_key End
lumi_key Home shift+End
lumi_key ctrl+c
e2e_until "$E2E_TIMEOUT" clip_is e4bda0e5a5bd61620d0a || e2e_fail "Ctrl+C: clipboard holds $(xclip -selection clipboard -o 2>/dev/null | od -An -tx1)"
lumi_alive || e2e_fail "lumi ended"
e2e_pass
