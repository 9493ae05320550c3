#!/usr/bin/env bash
# YMODEM from the real window against lrzsz: "YMODEM发送文件…" to rb with the
# file chosen in the GTK chooser, "YMODEM接收文件" from sb -k into the working
# directory, and a receive stopped in the middle with "停止发送" (sb is told
# with CAN, nothing half-received stays). The progress shows in the status
# bar (screenshots progress-send.png, progress-receive.png); afterwards the
# line's text shows in the editor again.
#
# The line is two pty pairs joined by tests/support/ptyrelay.py with 5 ms
# of latency; lrzsz runs with the keepoutput shim (tests/interop/lrzsz.py
# says why: on a pty, lrzsz's exit flush throws away its last ACK, which a
# serial port would already have sent).
source "$(dirname "$0")/lib.sh"
e2e_init
for tool in python3 rb sb; do
  command -v "$tool" >/dev/null || { echo "missing $tool (tools/install-deps.sh)" >&2; exit 1; }
done
SHIM=$LUMI_BINARY_DIR/libkeepoutput.so
[ -f "$SHIM" ] || { echo "no keepoutput shim at $SHIM" >&2; exit 1; }

# The relay ends when "stop" appears in the scratch directory (the clean-up
# makes it); lumi holds end B, lrzsz end A.
PYTHONPATH="$LUMI_SOURCE_DIR/tests/support" $E2E_TIED python3 "$LUMI_SOURCE_DIR/tests/support/ptyrelay.py" \
  "$E2E_DIR" --quiet --latency 5 >relay.out 2>relay.err &
E2E_PEER_PID=$!
e2e_until "$E2E_TIMEOUT" test -e ready || e2e_fail "the relay did not start: $(cat relay.err)"
A=$(cat a.port)
B=$(cat b.port)
echo "$B 115200" >lumi.txt

# lrzsz on end A, from folder $1: lrzsz_start DIR COMMAND...; LRZ_PID.
lrzsz_start() {
  local dir=$1; shift
  (cd "$dir" && LD_PRELOAD=$SHIM exec $E2E_TIED "$@" <"$A" >"$A" 2>>"$E2E_DIR/lrzsz.err") &
  LRZ_PID=$!
  e2e_tie "$LRZ_PID"
}
lrzsz_done() { ! kill -0 "$LRZ_PID" 2>/dev/null; }

# The window menu's transfers: F10 opens the menu with its first item
# selected; the transfers follow the five options, 文字大小, 选择串口…, DTR,
# RTS, 复位目标板 and 发送BREAK (Down passes over separators).
menu_open() { xsearch --onlyvisible --pid "$LUMI_PID" --class lumi | grep -v "^$LUMI_WID\$" | grep -q .; }
menu_item() {
  lumi_key F10
  e2e_until "$E2E_TIMEOUT" menu_open || e2e_fail "F10 did not open the window's menu"
  sleep 0.3   # the menu takes its keys once it has settled
  local i
  for ((i = 0; i < $1; i++)); do xdotool key Down; done
  xdotool key Return
}
MENU_YSEND=12
MENU_YRECEIVE=14

said() { grep -qF "$1" lumi.log; }
left_pane() { region_sum "$1" 2 2 560 26; }
red_in_editor() { count_color "$1" 0 90 850 488 FF0000; }

mkdir -p out in src
# 300 KB of every byte value.
python3 -c "import sys; sys.stdout.buffer.write(bytes(range(256)) * 1200)" >out/send.bin
touch -d '2022-02-02 02:02:02' out/send.bin
head -c 250001 /dev/urandom >src/get.bin
head -c 1200000 /dev/urandom >src/big.bin

lumi_start
lumi_connect "$B"
before=$(left_pane "$(lumi_shot connected)")

# --- YMODEM send to rb -------------------------------------------------------
lrzsz_start in rb
menu_item $MENU_YSEND
lumi_choose "打开" "$E2E_DIR/out/send.bin"
# Half of it on the line: the status bar shows the file, its share, bytes, rate.
half() { [ "$(stat -c %s ba.bin 2>/dev/null || echo 0)" -gt 150000 ]; }
e2e_until 60 half || e2e_fail "the send did not get going: $(tail -3 lumi.log)"
shot=$(lumi_shot progress-send)
[ "$(left_pane "$shot")" != "$before" ] || e2e_fail "no progress in the status bar"
e2e_until 60 lrzsz_done || e2e_fail "rb did not finish: $(tail -3 lrzsz.err)"
wait "$LRZ_PID" || e2e_fail "rb failed: $(tail -3 lrzsz.err)"
cmp -s out/send.bin in/send.bin || e2e_fail "rb got a different file"
[ "$(stat -c %Y in/send.bin)" = "$(stat -c %Y out/send.bin)" ] || e2e_fail "rb set another time"
e2e_until 60 said "YMODEM发送文件send.bin完毕：307200字节" || e2e_fail "no end of the send: $(tail -3 lumi.log)"
lumi_shot sent >/dev/null

# --- YMODEM receive from sb -k -----------------------------------------------
lrzsz_start src sb -k get.bin
menu_item $MENU_YRECEIVE
third() { [ "$(stat -c %s ab.bin 2>/dev/null || echo 0)" -gt 100000 ]; }
e2e_until 60 third || e2e_fail "the receive did not get going: $(tail -3 lumi.log)"
lumi_shot progress-receive >/dev/null
e2e_until 60 lrzsz_done || e2e_fail "sb did not finish: $(tail -3 lrzsz.err)"
wait "$LRZ_PID" || e2e_fail "sb failed: $(tail -3 lrzsz.err)"
e2e_until 60 said "YMODEM接收文件get.bin成功：250001字节" || e2e_fail "no end of the receive: $(tail -3 lumi.log)"
cmp -s src/get.bin get.bin || e2e_fail "lumi received a different file"
lumi_shot received >/dev/null

# --- a receive stopped in the middle ------------------------------------------
start=$(stat -c %s ab.bin)
lrzsz_start src sb -k big.bin
menu_item $MENU_YRECEIVE
some() { [ "$(stat -c %s ab.bin)" -gt $((start + 100000)) ]; }
e2e_until 60 some || e2e_fail "the big receive did not get going: $(tail -3 lumi.log)"
lumi_click 750 46                        # "停止发送"
e2e_until 60 said "YMODEM接收文件big.bin失败：已停止" || e2e_fail "the stop was not reported: $(tail -3 lumi.log)"
lumi_shot stopped >/dev/null
e2e_until 60 lrzsz_done || e2e_fail "sb went on after the cancel"
wait "$LRZ_PID" && e2e_fail "sb ended well after the cancel"
[ ! -e big.bin ] || e2e_fail "a half-received big.bin stayed"
ls -a | grep -q '^\.lumi-receive' && e2e_fail "a temporary file stayed: $(ls -a)"

# The line is the editor's again: none of big.bin's blocks reached it (those
# still on their way were swallowed), and text shows.
reds=$(red_in_editor "$(lumi_shot after-stop)")
[ "$reds" -lt 200 ] || e2e_fail "the transfer's bytes reached the editor"
printf 'after the transfer\r\n' >"$A"
more_red() { [ "$(red_in_editor "$(lumi_peek)")" -gt $((reds + 100)) ]; }
e2e_until "$E2E_TIMEOUT" more_red || e2e_fail "text after the transfers is not shown"
lumi_shot text-after >/dev/null
lumi_alive || e2e_fail "lumi ended"
e2e_pass
