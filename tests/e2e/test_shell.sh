#!/usr/bin/env bash
# The real window under Xvfb: the yellow background, the bar of eleven green
# buttons with black captions where the layout puts them, a click reported in
# the left pane, the bar laid out again after resizing, the About box, and
# the end of the process with the window.
source "$(dirname "$0")/lib.sh"

captions_bytes=(4 4 4 4 4 4 4 4 4 8 8)   # "读入" ... "断开", "发送文件", "停止发送"

# Checks the whole bar in a screenshot for a client width W.
check_bar() {
  local shot=$1 w=$2 n=11 u i left right top=32 bottom=60 len c bw capx box
  if [ $((n * 144)) -lt "$w" ]; then u=24; else u=$((w / (6 * n))); fi
  for ((i = 0; i < n; i++)); do
    left=$((i * 6 * u)); right=$((left + 5 * u)); bw=$((right - left))
    # (The bottom row is shared with the input strip's frame, drawn after.)
    for p in "$left 46" "$right 46" "$((left + bw / 2)) $top"; do
      # shellcheck disable=SC2086
      [ "$(pixel "$shot" $p)" = 00FF00 ] || e2e_fail "width $w: button $i has no green frame at $p"
    done
    [ "$(pixel "$shot" $((left + 1)) $((top + 1)))" = FFFFFF ] || e2e_fail "width $w: button $i not white inside"
    if [ "$i" -gt 0 ]; then
      [ "$(pixel "$shot" $((left - u / 2)) 46)" = FFFF00 ] || e2e_fail "width $w: no background before button $i"
    fi
    # The caption: 24-pixel cells, squeezed when the button is too narrow,
    # centred; all its ink inside its cells.
    len=${captions_bytes[$i]}
    c=24
    [ $((24 * len / 2)) -gt $((bw - 2)) ] && c=$(((2 * bw - 4) / len))
    capx=$((bw / 2 - len * c / 4))
    box=$(color_box "$shot" $((left + 1)) $((top + 1)) $((bw - 1)) $((bottom - top - 1)) 000000)
    [ -n "$box" ] || e2e_fail "width $w: button $i has no caption"
    read -r x0 y0 x1 y1 <<<"$box"
    if [ "$x0" -lt $((left + capx)) ] || [ "$x1" -gt $((left + capx + len * c / 2)) ] ||
       [ "$y0" -lt $((top + 2)) ] || [ "$y1" -gt $((top + 2 + 24)) ]; then
      e2e_fail "width $w: caption of button $i at $box, outside x $((left + capx))..$((left + capx + len * c / 2)) y $((top + 2))..$((top + 26))"
    fi
    # Most of the cells' width is used: the caption is where it should be,
    # not merely inside.
    [ $((x1 - x0)) -ge $((len * c / 2 * 2 / 3)) ] || e2e_fail "width $w: caption of button $i too narrow: $box"
  done
  # Right of the last button: background.
  [ "$(pixel "$shot" $(((n - 1) * 6 * u + 5 * u + 3)) 46)" = FFFF00 ] || e2e_fail "width $w: no background after the bar"
}

left_pane_sum() { region_sum "$1" 2 2 560 26; }

e2e_init
lumi_start

shot=$(lumi_shot start)
for p in "5 31" "400 31" "820 31" "800 46"; do
  # shellcheck disable=SC2086
  [ "$(pixel "$shot" $p)" = FFFF00 ] || e2e_fail "no yellow background at $p"
done
check_bar "$shot" 850
before=$(left_pane_sum "$shot")

# A click where no view takes it: only the router's report.
lumi_click 800 45
e2e_until "$E2E_TIMEOUT" lumi_region_differs 2 2 560 26 "$before" || e2e_fail "the click left the left pane unchanged"
shot=$(lumi_shot clicked)
clicked=$(left_pane_sum "$shot")
[ "$clicked" != "$before" ] || e2e_fail "the click left the left pane unchanged"
# "左键单击，x=800,y=45": ten cells of 24 pixels, half of them for ASCII, from x = 1.
box=$(color_box "$shot" 1 1 565 29 000000)
read -r x0 y0 x1 y1 <<<"$box"
[ -n "$box" ] && [ "$x0" -le 12 ] && [ "$x1" -ge 200 ] && [ "$x1" -le 253 ] && [ "$y0" -ge 1 ] && [ "$y1" -le 25 ] ||
  e2e_fail "the click's report is not where it belongs: ink at $box"

# A click on a button: reported too, with its own position.
lumi_click 750 46
e2e_until "$E2E_TIMEOUT" lumi_region_differs 2 2 560 26 "$clicked"
shot=$(lumi_shot button)
[ "$(left_pane_sum "$shot")" != "$clicked" ] || e2e_fail "a click on a button was not reported"
check_bar "$shot" 850

# Keys from the real keyboard: right Shift alone is the input method's mode
# gesture; with a letter in between it is an ordinary Shift and the letter
# reaches the editor.
label() { region_sum "$(lumi_peek)" 1 62 168 26; }
label_is() { [ "$(label)" = "$1" ]; }
editor() { region_sum "$(lumi_peek)" 0 92 850 480; }
plain=$(label)
lumi_key Shift_R
e2e_until "$E2E_TIMEOUT" lumi_region_differs 1 62 168 26 "$plain" || e2e_fail "right Shift alone did not switch the input mode"
lumi_key Shift_R
e2e_until "$E2E_TIMEOUT" label_is "$plain" || e2e_fail "right Shift again did not switch back"
text=$(editor)
lumi_key Shift_R+a
e2e_until "$E2E_TIMEOUT" lumi_region_differs 0 92 850 480 "$text" || e2e_fail "Shift+a typed nothing"
# One more character settles every key event before it.
text=$(editor)
lumi_type "b"
e2e_until "$E2E_TIMEOUT" lumi_region_differs 0 92 850 480 "$text" || e2e_fail "b typed nothing"
[ "$(label)" = "$plain" ] || e2e_fail "right Shift with a letter in between switched the input mode"

# The wheel: one notch is one step, as one arrow key is (checked through
# the editor's position line in the left pane).
pane_is() { [ "$(left_pane_sum "$(lumi_peek)")" = "$1" ]; }
lumi_key Return
lumi_type "abcd"; lumi_key Return; lumi_type "efgh"; lumi_key Return; lumi_type "ijkl"
lumi_key Left
e2e_until "$E2E_TIMEOUT" lumi_region_differs 0 92 850 480 "$text" || e2e_fail "typing showed nothing"
sleep 0.2
at=$(left_pane_sum "$(lumi_peek)")
lumi_wheel 400 300 up 2
e2e_until "$E2E_TIMEOUT" lumi_region_differs 2 2 560 26 "$at" || e2e_fail "the wheel did not move the cursor"
top=$(left_pane_sum "$(lumi_peek)")
lumi_wheel 400 300 down 1
e2e_until "$E2E_TIMEOUT" lumi_region_differs 2 2 560 26 "$top" || e2e_fail "the wheel down did not move the cursor"
lumi_key Down
# Up two and down one notch is up one line: one line down is back.
e2e_until "$E2E_TIMEOUT" pane_is "$at" || e2e_fail "the notches did not add up to one line up"

# Wider and narrower: the bar is laid out again for the new width.
for size in "1700 600" "660 400"; do
  read -r w h <<<"$size"
  lumi_resize "$w" "$h"
  last=$((10 * 6 * (w > 1584 ? 24 : w / 66)))
  e2e_until "$E2E_TIMEOUT" lumi_pixel_is "$last" 46 00FF00 ||
    e2e_fail "no button 10 at x $last after resizing to $w x $h"
  shot=$(lumi_shot "resized-$w")
  check_bar "$shot" "$w"
  [ "$(pixel "$shot" $((w - 5)) 31)" = FFFF00 ] || e2e_fail "no background at the right edge of $w"
done

# The About box: F10 opens the window's menu, its mnemonic opens the box,
# Esc closes it, and lumi goes on.
menu_open() { xsearch --onlyvisible --pid "$LUMI_PID" --class lumi | grep -v "^$LUMI_WID\$" | grep -q .; }
lumi_key F10
e2e_until "$E2E_TIMEOUT" menu_open || e2e_fail "F10 did not open the window's menu"
xdotool key a
about=$(lumi_window '关于 lumi')
[ -n "$about" ] || e2e_fail "the About box did not open"
lumi_shot about >/dev/null
xdotool windowfocus --sync "$about" 2>/dev/null || true
xdotool key --window "$about" Escape 2>/dev/null || xdotool key Escape
e2e_until "$E2E_TIMEOUT" lumi_nowindow '关于 lumi' || e2e_fail "the About box did not close"
shot=$(lumi_shot after-about)
before=$(left_pane_sum "$shot")
lumi_click 300 46
e2e_until "$E2E_TIMEOUT" lumi_region_differs 2 2 560 26 "$before" ||
  e2e_fail "lumi does not answer clicks after the About box"
lumi_alive || e2e_fail "lumi ended"

# Closing the window ends the process successfully; the text typed above is
# not saved, so the save question comes first and "否" quits.
lumi_close
q=$(lumi_window "保存当前的内容吗？")
[ -n "$q" ] || e2e_fail "no save question when closing a modified text"
lumi_answer "保存当前的内容吗？" alt+n
lumi_wait_exit || e2e_fail "lumi still runs after its window was closed"
[ "$LUMI_EXIT" = 0 ] || e2e_fail "lumi ended with status $LUMI_EXIT"
e2e_pass
