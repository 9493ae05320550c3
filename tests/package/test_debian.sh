#!/usr/bin/env bash
# The Debian package as a Debian packager checks it. cpack builds the .deb
# from the build directory into a scratch directory, then:
#   - lintian finds no error and no warning (informational tags are shown);
#   - the AppStream file validates (appstreamcli, without the network), and it
#     and the changelog carry the package's version;
#   - the copyright file holds the Arphic Public License as data/font has it;
#   - each manual page names exactly the options its program's --help names;
#   - the bash completion, loaded from the package, completes options, their
#     values, ports, rates, commands and files.
# Run it after a full build: cpack first brings every target up to date (its
# preinstall step builds "all"), which after a partial build takes minutes.
set -euo pipefail
LUMI_SOURCE_DIR=${LUMI_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
LUMI_BINARY_DIR=${LUMI_BINARY_DIR:-$LUMI_SOURCE_DIR/build}
name=test_debian
fail() { echo "[$name] FAIL: $*" >&2; exit 1; }

for tool in cpack lintian appstreamcli python3 dpkg-deb; do
  command -v "$tool" >/dev/null || fail "$tool is missing (tools/install-deps.sh installs it)"
done
completion=/usr/share/bash-completion/bash_completion
[ -r "$completion" ] || fail "bash-completion is missing (tools/install-deps.sh installs it)"
[ -f "$LUMI_BINARY_DIR/CPackConfig.cmake" ] || fail "no CPackConfig.cmake in $LUMI_BINARY_DIR"
helpman=$LUMI_SOURCE_DIR/packaging/man/helpman.py

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
(cd "$scratch" && cpack --config "$LUMI_BINARY_DIR/CPackConfig.cmake" -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1) ||
  { cat "$scratch/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$scratch"/out/lumi_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || { cat "$scratch/cpack.log" >&2; fail "cpack made no lumi_*.deb"; }
version=$(dpkg-deb -f "$deb" Version)
root=$scratch/root
dpkg-deb -x "$deb" "$root"

# lintian: errors and warnings fail; informational tags are listed for the log.
asroot=()
[ "$(id -u)" -ne 0 ] || asroot=(--allow-root)
lintian "${asroot[@]}" --display-info --tag-display-limit 0 --fail-on none "$deb" >"$scratch/lintian.log" 2>&1 ||
  { cat "$scratch/lintian.log" >&2; fail "lintian did not run"; }
if grep -E '^[EW]: ' "$scratch/lintian.log" >&2; then fail "lintian reports errors or warnings"; fi
sed "s/^/[$name] lintian: /" "$scratch/lintian.log"

# AppStream: valid, and the latest release is this version.
metainfo=$(ls "$root"/usr/share/metainfo/*.metainfo.xml 2>/dev/null | head -n 1)
[ -n "$metainfo" ] || fail "no AppStream file in /usr/share/metainfo"
appstreamcli validate --no-net "$metainfo" >"$scratch/appstream.log" 2>&1 ||
  { cat "$scratch/appstream.log" >&2; fail "appstreamcli validate fails on $(basename "$metainfo")"; }
grep -q "<release version=\"$version\"" "$metainfo" || fail "the AppStream file has no release $version"
grep -q '<launchable type="desktop-id">lumi.desktop</launchable>' "$metainfo" || fail "the AppStream file does not launch lumi.desktop"
[ -f "$root/usr/share/applications/lumi.desktop" ] || fail "lumi.desktop, which the AppStream file launches, is missing"

# The changelog's latest entry is this version.
doc=$root/usr/share/doc/lumi
top=$(gzip -dc "$doc/changelog.gz" | head -n 1)
case "$top" in "lumi ($version) "*) ;; *) fail "changelog.gz starts with '$top', not version $version" ;; esac

# The copyright file carries the Arphic Public License word for word.
python3 - "$doc/copyright" "$LUMI_SOURCE_DIR/data/font/ARPHICPL.TXT" <<'EOF' || fail "the copyright file's Arphic Public License differs from data/font/ARPHICPL.TXT"
import sys
text = open(sys.argv[1], encoding='utf-8').read()
para = text.split('\nLicense: Arphic-Public-License\n', 2)[2].split('\n\n')[0]
body = '\n'.join('' if l == ' .' else l[1:] for l in para.split('\n'))
want = '\n'.join(l.rstrip() for l in open(sys.argv[2], encoding='utf-8').read().strip('\n').split('\n'))
sys.exit(0 if body == want else 1)
EOF

# Manual pages: the options --help names, no more, no fewer.
for program in lumi lumi-peer; do
  page=$root/usr/share/man/man1/$program.1.gz
  [ -s "$page" ] || fail "no manual page $program(1)"
  python3 "$helpman" check "$root/usr/bin/$program" "$page" || fail "$program(1) and $program --help name different options"
done

# Bash completion, loaded from the package as bash-completion would load it,
# with bash-completion's own helpers. A stand-in lumi answers --help with
# every line setting and --list with two ports, so that the values complete
# whatever the real lumi offers today; the real programs check the option
# and command lists.
completions=$root/usr/share/bash-completion/completions
for program in lumi lumi-peer; do
  [ -s "$completions/$program" ] || fail "no bash completion for $program"
done
if command -v pkg-config >/dev/null && dir=$(pkg-config --variable=completionsdir bash-completion 2>/dev/null); then
  [ "$dir" = /usr/share/bash-completion/completions ] || [ -s "$root$dir/lumi" ] ||
    fail "the completion is not where bash-completion looks ($dir)"
fi
stand=$scratch/stand
mkdir -p "$stand"
cat >"$stand/lumi" <<'EOF'
#!/bin/sh
case "$1" in
--help) cat <<'HELP'
用法：lumi [串口 [波特率]] [选项...]
      lumi --help | --version

  --databits 位数       数据位
  --parity 校验         校验位
  --stopbits 位数       停止位
  --flow 流控           流控
  --eol crlf|lf         发送的行尾
  --timestamp-format 格式
                        时间戳的格式
  --log 文件            把接收到的每个字节原样追加到文件
  --list                列出串口后退出
  -h, --help            显示本说明后退出
HELP
;;
--list) [ -e "$(dirname "$0")/nolist" ] && exit 1
  printf '/dev/ttyUSB0  FTDI FT232R USB UART\n/dev/serial/by-id/usb-lumi-test-if00  a test port\n' ;;
*) exit 2 ;;
esac
EOF
cat >"$stand/lumi-peer" <<'EOF'
#!/bin/sh
cat <<'HELP'
usage: lumi-peer [--baud N] send PORT FILE
       lumi-peer [--baud N] xsend PORT FILE
       lumi-peer [--baud N] ysend PORT FILE...
       lumi-peer [--baud N] receive PORT [DIR] [--keep-going]
       lumi-peer pty [--link PATH]
HELP
EOF
chmod +x "$stand/lumi" "$stand/lumi-peer"
work=$scratch/work
mkdir -p "$work/incoming"
: >"$work/capture.bin"
: >"$work/firmware.bin"

# complete BIN WORD... : what the completion offers for the last WORD (the
# word being completed, possibly empty), one a line, sorted, with BIN first
# on PATH (a name offered twice, as a listed port and as a file, counts once).
complete() {
  local bin=$1
  shift
  (cd "$work" && PATH=$bin:$PATH bash --norc --noprofile -c '
    . "$1"; . "$2/lumi"; . "$2/lumi-peer"
    shift 2
    spec=$(complete -p "$1") || exit 3
    fn=${spec#*-F }; fn=${fn%% *}
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
    COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    "$fn" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]:-}"
    printf "%s\n" "${COMPREPLY[@]}"' completion "$completion" "$completions" "$@") | sed '/^$/d' | sort -u
}
rates=$(printf '%s\n' 300 1200 2400 4800 9600 19200 38400 57600 115200 230400 460800 500000 576000 \
        921600 1000000 1500000 2000000 3000000 4000000 | sort)
# words|what it must offer, exactly (blanks between)
cases=(
  "lumi --par|--parity"
  "lumi --parity |none odd even mark space"
  "lumi --parity e|even"
  "lumi --stopbits |1 2"
  "lumi --databits |5 6 7 8"
  "lumi --flow |none rtscts xonxoff"
  "lumi --eol |crlf lf"
  "lumi --timestamp-format |time delta elapsed"
  "lumi --log cap|capture.bin"
  "lumi |/dev/ttyUSB0 /dev/serial/by-id/usb-lumi-test-if00"
  "lumi /dev/serial/by-id/usb-lumi|/dev/serial/by-id/usb-lumi-test-if00"
  "lumi ./inc|./incoming"
  "lumi --parity even /dev/ttyUSB0 11|115200"
  "lumi --log capture.bin /dev/ttyUSB0 115200 |"
  "lumi-peer |send xsend ysend receive pty"
  "lumi-peer --baud 9600 xs|xsend"
  "lumi-peer --baud 1152|115200"
  "lumi-peer xsend |/dev/ttyUSB0 /dev/serial/by-id/usb-lumi-test-if00"
  "lumi-peer send /dev/ttyUSB0 fir|firmware.bin"
  "lumi-peer ysend /dev/ttyUSB0 capture.bin fir|firmware.bin"
  "lumi-peer receive /dev/ttyUSB0 inc|incoming"
  "lumi-peer receive /dev/ttyUSB0 |incoming"
  "lumi-peer pty --link fir|firmware.bin"
)
for c in "${cases[@]}"; do
  words=${c%%|*}
  want=$(printf '%s\n' ${c#*|} | sed '/^$/d' | sort -u)
  read -r -a argv <<<"$words"
  [[ $words == *' ' ]] && argv+=("")
  got=$(complete "$stand" "${argv[@]}")
  [ "$got" = "$want" ] || fail "completing '$words' offers '$(echo $got)', not '$(echo $want)'"
done
# The value of --baud is a rate.
got=$(complete "$stand" lumi-peer --baud "")
[ "$got" = "$rates" ] || fail "completing 'lumi-peer --baud ' offers '$(echo $got)', not the rates"
# A --list that fails offers no port, and no error.
touch "$stand/nolist"
got=$(complete "$stand" lumi "" 2>&1)
[ -z "$got" ] || fail "completing 'lumi ' with a failing --list offers '$(echo $got)'"
rm "$stand/nolist"

# The real programs: every option their --help names, and lumi-peer's
# commands from its usage.
for program in lumi lumi-peer; do
  want=$(python3 "$helpman" options "$root/usr/bin/$program" | sort)
  got=$(complete "$root/usr/bin" "$program" -)
  [ "$got" = "$want" ] || fail "completing '$program -' offers '$(echo $got)', not the options of --help: '$(echo $want)'"
done
want=$("$root/usr/bin/lumi-peer" --help | sed -n 's/^\(usage:\)\? *lumi-peer \(\[[^]]*\] \)*\([a-z][a-z-]*\).*/\3/p' | sort)
got=$(complete "$root/usr/bin" lumi-peer "")
[ "$got" = "$want" ] || fail "completing 'lumi-peer ' offers '$(echo $got)', not the commands of the usage: '$(echo $want)'"
if "$root/usr/bin/lumi" --help | grep -q -- '--parity'; then
  got=$(complete "$root/usr/bin" lumi --par)
  [ "$got" = --parity ] || fail "completing 'lumi --par' with the real lumi offers '$(echo $got)'"
  got=$(complete "$root/usr/bin" lumi --parity "")
  [ -n "$got" ] || fail "completing 'lumi --parity ' with the real lumi offers nothing"
fi

echo "[$name] PASS: $(basename "$deb"): lintian clean, AppStream valid, manual pages match --help, completion works"
