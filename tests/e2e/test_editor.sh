#!/usr/bin/env bash
# The editor in the real window: a typed line drawn in black with its red
# line end; a file loaded through the GTK open dialog (path given, Enter);
# "另存" through the GTK save dialog and the bytes found on disk, with the
# default extension added.
source "$(dirname "$0")/lib.sh"

TOP=90        # the editor's top edge on the surface
ROW=30        # pitch of its display lines
CELL=12       # width of one column

# Black ink somewhere in the columns [c0, c1) of display row r.
ink() { [ "$(count_color "$1" $(($2 * CELL)) $((TOP + $4 * ROW)) $((($3 - $2) * CELL)) 25 000000)" -gt 0 ]; }
# The red end block (or a red line-end mark) in column c of row r.
redat() { [ "$(count_color "$1" $(($2 * CELL)) $((TOP + $3 * ROW)) $CELL 25 FF0000)" -gt 20 ]; }

# Surface x of the middle of button i of the bar for a client width of 850.
button_x() {
  local w=850 u=24
  [ $((11 * 144)) -lt "$w" ] || u=$((w / 66))
  echo $(($1 * 6 * u + 5 * u / 2))
}

e2e_init
lumi_start

# --- a typed line -----------------------------------------------------------
shot=$(lumi_shot empty)
redat "$shot" 0 0 || e2e_fail "no end block at the start of the empty editor"
lumi_type "hello"
e2e_until "$E2E_TIMEOUT" lumi_pixel_is $((5 * CELL + 6)) $((TOP + 5)) FF0000 || e2e_fail "end block did not move behind hello"
shot=$(lumi_shot typed)
ink "$shot" 0 5 0 || e2e_fail "hello not drawn"
lumi_key Return
e2e_until "$E2E_TIMEOUT" lumi_pixel_is 6 $((TOP + ROW + 5)) FF0000 || e2e_fail "Enter made no new line"
shot=$(lumi_shot entered)
redat "$shot" 5 0 || e2e_fail "no red line-end mark after hello"

# --- load through the open dialog --------------------------------------------
printf 'AAAA\nBBBBBB\nCC' >in.txt
lumi_click "$(button_x 0)" 46           # "读入"
# The typed line is unsaved: the question comes first; Escape answers no.
q=$(lumi_window "保存当前的内容吗？")
[ -n "$q" ] || e2e_fail "no question before loading over a modified text"
xdotool windowfocus --sync "$q" 2>/dev/null || true
xdotool key Escape
lumi_choose "打开" "$E2E_DIR/in.txt"
# Three lines: marks at the ends of the first two, the end block after CC.
e2e_until "$E2E_TIMEOUT" lumi_pixel_is $((2 * CELL + 6)) $((TOP + 2 * ROW + 5)) FF0000 ||
  e2e_fail "the loaded file is not shown"
shot=$(lumi_shot loaded)
redat "$shot" 4 0 || e2e_fail "no line end after AAAA"
redat "$shot" 6 1 || e2e_fail "no line end after BBBBBB"
ink "$shot" 0 4 0 && ink "$shot" 0 6 1 && ink "$shot" 0 2 2 || e2e_fail "loaded text not drawn"
redat "$shot" 5 0 && e2e_fail "the typed line is still shown"

# --- save as, the default extension added --------------------------------------
lumi_click "$(button_x 2)" 46           # "另存"
lumi_choose "另存为" "$E2E_DIR/saved"
e2e_until "$E2E_TIMEOUT" test -s saved.txt || e2e_fail "saved.txt not written"
got=$(od -An -tx1 saved.txt | tr -d ' \n')
want=$(printf 'AAAA\r\nBBBBBB\r\nCC' | od -An -tx1 | tr -d ' \n')
[ "$got" = "$want" ] || e2e_fail "saved bytes $got, want $want"
ls -A | grep -q '\.tmp$' && e2e_fail "a temporary file was left behind"
lumi_alive || e2e_fail "lumi ended"
e2e_pass
