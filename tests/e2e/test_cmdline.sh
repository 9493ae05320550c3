#!/usr/bin/env bash
# The command line: --help, --version and --list answer without a display,
# an unknown option or a wrong line setting is refused with the usage on
# standard error and exit status 2, and a port that does not exist is reported, with its reason,
# in the status bar and in the message log on standard error.
source "$(dirname "$0")/lib.sh"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/lumi-cmdline.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
nodisplay() { env -u DISPLAY -u WAYLAND_DISPLAY "$LUMI_BIN" "$@" >"$scratch/out" 2>"$scratch/err"; }

for opt in --help -h; do
  nodisplay "$opt" || e2e_fail "$opt: exit status $?"
  grep -q '^用法：lumi \[串口 \[波特率\]\]' "$scratch/out" || e2e_fail "$opt printed: $(head -3 "$scratch/out")"
  [ ! -s "$scratch/err" ] || e2e_fail "$opt wrote to standard error: $(cat "$scratch/err")"
done
nodisplay --version || e2e_fail "--version: exit status $?"
grep -Eq '^lumi [0-9]+\.[0-9]+\.[0-9]+$' "$scratch/out" || e2e_fail "--version printed: $(cat "$scratch/out")"

# --list: one line per port, each beginning with its name, or with no port
# "没有找到串口设备" on standard error and status 1.
nodisplay --list; rc=$?
case $rc in
  0) [ -s "$scratch/out" ] || e2e_fail "--list: status 0 and nothing listed"
     if grep -qv '^/dev/' "$scratch/out"; then e2e_fail "--list printed: $(cat "$scratch/out")"; fi ;;
  1) grep -qx '没有找到串口设备' "$scratch/err" || e2e_fail "--list with no port said: $(cat "$scratch/err")" ;;
  *) e2e_fail "--list: exit status $rc" ;;
esac
e2e_log "--list: $(cat "$scratch/out" "$scratch/err")"

for args in "--bogus" "/dev/ttyS0 fast" "a 9600 extra" "--parity evn" "--databits=9 /dev/ttyS0"; do
  # shellcheck disable=SC2086
  nodisplay $args; rc=$?
  [ "$rc" = 2 ] || e2e_fail "'$args': exit status $rc, not 2"
  [ ! -s "$scratch/out" ] || e2e_fail "'$args' wrote to standard output"
  grep -q '用法：lumi' "$scratch/err" || e2e_fail "'$args': no usage on standard error"
done
trap - EXIT
rm -rf "$scratch"

e2e_init
# GTK's own options still pass; the port is tried at once.
lumi_start --class lumi-test /dev/does-not-exist
has_failure() { grep -Eq '^[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3} 打开串口/dev/does-not-exist失败！（设备不存在' lumi.log; }
e2e_until "$E2E_TIMEOUT" has_failure || e2e_fail "no failure in the log: $(cat lumi.log)"
e2e_log "$(grep 打开串口 lumi.log)"
[ ! -e lumi.txt ] || e2e_fail "lumi.txt was written"
# The right pane shows the message (black text on white).
shot=$(lumi_shot failure-shown)
[ "$(count_color "$shot" 570 2 278 26 000000)" -gt 50 ] || e2e_fail "the right pane shows no message"
e2e_pass
