#!/usr/bin/env bash
# The save chooser through "另存": the default extension is added to a name
# typed without one, and when that names a file that exists, lumi asks
# before replacing it; "No" goes back to the chooser with the name kept.
# On the way, the saved bytes show that characters typed on the keyboard
# arrive as GBK, and that one lumi cannot show arrives as "?".
source "$(dirname "$0")/lib.sh"

# Types a name into the chooser and confirms it. GTK completes a typed name
# from the folder's files inline; Delete drops that completion.
choose_name() {
  local dlg=$1
  xdotool windowfocus --sync "$dlg" 2>/dev/null || true
  xdotool type --delay 30 "$2"
  sleep 0.3   # let the chooser's own completion settle before removing it
  xdotool key Delete Return
}

# Clicks the question's answer: "No" is the left button, "Yes" the right.
answer() {
  local q=$1 X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$q")"
  if [ "$2" = yes ]; then X=$((X + WIDTH * 3 / 4)); else X=$((X + WIDTH / 4)); fi
  xdotool mousemove --sync "$X" $((Y + HEIGHT - 14)) click 1
}

visible() { [ -n "$(xsearch --all --onlyvisible --pid "$LUMI_PID" --name "$1")" ]; }
gone() { local ids; ids=$(xsearch --all --onlyvisible --pid "$LUMI_PID" --name "$1") && [ -z "$ids" ]; }

e2e_init
lumi_start
lumi_click 400 300
lumi_type "first中é😀!"

# 另存 is button 2, x 144..204 at width 850.
lumi_click 174 46
dlg=$(lumi_window '另存为')
[ -n "$dlg" ] || e2e_fail "no save chooser"
choose_name "$dlg" out
e2e_until "$E2E_TIMEOUT" test -s out.txt || e2e_fail "out.txt was not written"
[ ! -e out ] || e2e_fail "the name without extension was written too"
[ "$(head -c 11 out.txt | od -An -tx1 | tr -d ' \n')" = 6669727374d6d0a8a63f21 ] ||
  e2e_fail "out.txt holds $(od -An -tx1 out.txt | head -2)"

lumi_type " second"
lumi_click 174 46
dlg=$(lumi_window '另存为')
[ -n "$dlg" ] || e2e_fail "no save chooser the second time"
choose_name "$dlg" out
q=$(lumi_window '已存在')
[ -n "$q" ] || e2e_fail "no question before replacing out.txt"
lumi_shot question >/dev/null
answer "$q" no
# Declined: the chooser comes back, and cancelling it keeps the old file.
e2e_until "$E2E_TIMEOUT" visible '另存为' || e2e_fail "the chooser did not come back after No"
e2e_until "$E2E_TIMEOUT" gone '已存在' ||
  e2e_fail "the question stayed open"
dlg=$(lumi_window '另存为')
lumi_shot again >/dev/null
xdotool windowfocus --sync "$dlg" 2>/dev/null || true
xdotool key Escape
e2e_until "$E2E_TIMEOUT" gone '另存为' ||
  e2e_fail "the chooser did not close"
grep -q 'second' out.txt && e2e_fail "out.txt was replaced although the answer was No"

# Yes replaces it.
lumi_click 174 46
dlg=$(lumi_window '另存为')
choose_name "$dlg" out
q=$(lumi_window '已存在')
[ -n "$q" ] || e2e_fail "no question the second time"
answer "$q" yes
e2e_until "$E2E_TIMEOUT" grep -q 'second' out.txt || e2e_fail "Yes did not replace out.txt"
lumi_alive || e2e_fail "lumi ended"
e2e_pass
