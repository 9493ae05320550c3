#!/usr/bin/env bash
# lumi on a 2x screen (GDK_SCALE=2): the drawing area is drawn at device
# pixels, with strokes two pixels wide, not a 96-dpi picture enlarged; the
# picture is the one lumi draws at the same scale on a plain screen with a
# text scale of 2 (GDK_DPI_SCALE=2); clicks land where the pixels are. Then
# the text size: Ctrl+= and Ctrl+- step it, the menu's 文字大小 sets it, and
# --zoom starts with it.
source "$(dirname "$0")/lib.sh"
E2E_SCREEN=2560x1600x24
e2e_init

# The drawing area alone once two looks a moment apart agree: grab W H FILE.
area_once() {
  local shot
  shot=$(lumi_peek) || return 1
  convert "$shot" -crop "$1x$2+$LUMI_X0+$LUMI_Y0" +repage "$3"
}
area_settled() {
  area_once "$1" "$2" "$3.a" && sleep 0.3 && area_once "$1" "$2" "$3.b" &&
    [ "$(compare -metric AE "$3.a" "$3.b" null: 2>&1)" = 0 ]
}
grab() {
  e2e_until "$E2E_TIMEOUT" area_settled "$@" || e2e_fail "the window does not settle"
  mv "$3.b" "$3"
  rm -f "$3.a"
}
said() { grep -q "$1" "$E2E_DIR/lumi.log"; }
stop_lumi() { kill "$LUMI_PID"; wait "$LUMI_PID" 2>/dev/null; LUMI_PID="" LUMI_WID=""; }

# --- a 2x screen ---------------------------------------------------------------
GDK_SCALE=2 lumi_start
LUMI_CLIENT_W=1700 LUMI_CLIENT_H=1156
e2e_find_origin || e2e_fail "no drawing area"
size=$(xwininfo -id "$LUMI_WID" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h}')
e2e_log "window $size, drawing area at $LUMI_X0,$LUMI_Y0"
grab 1700 1156 scale2.png
shot=$(lumi_shot scale2)
# Everything at twice the design's place: the strip's frame two rows at its
# bottom (58..60 yellow, 57 white inside), the buttons from row 64 to 120.
for y in 59 60; do [ "$(pixel "$shot" 10 "$y")" = FFFF00 ] || e2e_fail "no strip frame at row $y"; done
[ "$(pixel "$shot" 10 57)" = FFFFFF ] || e2e_fail "the strip's frame is wider than two rows"
[ "$(pixel "$shot" 30 64)" = 00FF00 ] || e2e_fail "no button top at row 64"
[ "$(pixel "$shot" 30 65)" = 00FF00 ] || e2e_fail "the button's frame is not two rows"
[ "$(pixel "$shot" 30 120)" = 00FF00 ] || e2e_fail "no button bottom at row 120"
# No blur: the status text is pure black on white, and its strokes are two
# pixels wide (no black pixel alone in both directions).
convert scale2.png -crop 1100x56+2+2 +repage -depth 8 txt:- | awk -F'[,: ]+' '
  /#000000/ { ink[$1 "," $2] = 1; n++ }
  !/#000000|#FFFFFF|#FFFF00/ && NR > 1 { grey++ }
  END {
    for (p in ink) { split(p, q, ","); x = q[1]; y = q[2]
      if (!((x + 1 "," y) in ink || (x - 1 "," y) in ink) || !((x "," y + 1) in ink || (x "," y - 1) in ink)) thin++ }
    printf "%d %d %d\n", n, grey + 0, thin + 0 }' >strokes.txt
read -r ink grey thin <strokes.txt
e2e_log "status text: $ink black pixels, $grey of other colours, $thin without a neighbour across"
[ "$ink" -gt 500 ] || e2e_fail "no status text"
[ "$grey" = 0 ] || e2e_fail "$grey blurred pixels in the status text"
[ $((thin * 100 / ink)) -lt 5 ] || e2e_fail "$thin of $ink black pixels are one-pixel strokes"
# A click at device pixel (1000, 700) is a click at (1000, 700) of the surface.
lumi_click 1000 700
e2e_until "$E2E_TIMEOUT" said '左键单击，x=1000,y=700' || e2e_fail "the click landed elsewhere: $(tail -2 lumi.log)"
stop_lumi

# The same picture from a plain screen with a text scale of 2.
GDK_DPI_SCALE=2 lumi_start
LUMI_CLIENT_W=1700 LUMI_CLIENT_H=1156
e2e_find_origin || e2e_fail "no drawing area"
grab 1700 1156 dpi2.png
differ=$(compare -metric AE scale2.png dpi2.png null: 2>&1)
[ "$differ" = 0 ] || e2e_fail "GDK_SCALE=2 and GDK_DPI_SCALE=2 differ in $differ pixels"
stop_lumi

# --- the text size -------------------------------------------------------------
lumi_start
lumi_click 400 300
lumi_key ctrl+equal
e2e_until "$E2E_TIMEOUT" said '文字大小 110%' || e2e_fail "Ctrl+= did not enlarge the text"
lumi_key ctrl+equal ctrl+equal
e2e_until "$E2E_TIMEOUT" said '文字大小 150%' || e2e_fail "Ctrl+= did not step to 150 %"
# The strip is 45 rows high now, the buttons start at 48.
e2e_until "$E2E_TIMEOUT" lumi_pixel_is 30 48 00FF00 || e2e_fail "no button top at row 48 at 150 %"
lumi_shot zoom150 >/dev/null
lumi_key ctrl+minus
e2e_until "$E2E_TIMEOUT" said '文字大小 125%' || e2e_fail "Ctrl+- did not make the text smaller"
lumi_key ctrl+0
e2e_until "$E2E_TIMEOUT" said '文字大小 100%' || e2e_fail "Ctrl+0 did not go back to 100 %"
e2e_until "$E2E_TIMEOUT" lumi_pixel_is 30 32 00FF00 || e2e_fail "no button top at row 32 at 100 %"
# The menu: 文字大小, then 200% (F10 opens it, the mnemonic its submenu).
lumi_key F10
menu_open() { xsearch --onlyvisible --pid "$LUMI_PID" --class lumi | grep -v "^$LUMI_WID\$" | grep -q .; }
e2e_until "$E2E_TIMEOUT" menu_open || e2e_fail "F10 did not open the window's menu"
xdotool key z
submenu_open() { [ "$(xsearch --onlyvisible --pid "$LUMI_PID" --class lumi | grep -vc "^$LUMI_WID\$")" -ge 2 ]; }
e2e_until "$E2E_TIMEOUT" submenu_open || e2e_fail "z did not open 文字大小"
for _ in 1 2 3 4 5 6 7 8 9 10; do xdotool key Down; done   # from 放大 to 200%
lumi_shot zoommenu >/dev/null
xdotool key Return
e2e_until "$E2E_TIMEOUT" said '文字大小 200%' || e2e_fail "the menu did not set 200 %"
e2e_until "$E2E_TIMEOUT" lumi_pixel_is 30 64 00FF00 || e2e_fail "no button top at row 64 at 200 %"
lumi_shot zoom200 >/dev/null
stop_lumi

# --zoom at start: the window is laid out at that size from its first picture.
lumi_start --zoom 300
e2e_until "$E2E_TIMEOUT" lumi_pixel_is 30 96 00FF00 || e2e_fail "--zoom 300 did not start at 300 %"
lumi_shot zoom300 >/dev/null
stop_lumi
printf 'COM9 9600 zoom=175\r\n' >lumi.txt
lumi_start
e2e_until "$E2E_TIMEOUT" lumi_pixel_is 30 56 00FF00 || e2e_fail "zoom=175 in lumi.txt did not start at 175 %"
stop_lumi
"$LUMI_BIN" --zoom 500 >bad.out 2>bad.err && e2e_fail "--zoom 500 was taken"
grep -q -- '--zoom' bad.err || e2e_fail "--zoom 500 was refused without a word: $(cat bad.err)"
e2e_pass
