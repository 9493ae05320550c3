#!/usr/bin/env bash
# The Windows zip as a user gets it: unpacked into a fresh folder, it holds
# exactly the expected files in one folder, the text files in CRLF, every
# relative link of the user guide leads to a file in the package, and the
# unpacked programs run under Wine from another folder: lumi.exe --version
# says the project's version, lumi-peer.exe --help shows no pty mode, which
# it refuses as an unknown command (exit 2).
#
#   tests/win32/package.sh ZIP VERSION      (WINEPREFIX and DISPLAY set)
set -euo pipefail
zip=$1
version=$2
name="lumi-$version-windows-x86_64"
fail() { echo "package: $*" >&2; exit 1; }

[ "$(basename "$zip")" = "$name.zip" ] || fail "the zip is named $(basename "$zip"), not $name.zip"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
unzip -q "$zip" -d "$scratch/unpacked"
top="$scratch/unpacked/$name"

expected="$name/README.md
$name/data/font/ARPHICPL.TXT
$name/data/font/SOURCES.md
$name/data/ime/SOURCES.md
$name/docs/architecture.md
$name/docs/font/font-sample.png
$name/docs/protocol.md
$name/docs/screenshot-peer.png
$name/lumi-peer.exe
$name/lumi.exe
$name/lumi.txt"
listed=$(cd "$scratch/unpacked" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[ "$listed" = "$expected" ] || fail "the zip holds
$listed
instead of
$expected"

# Text for Windows users: every line ends in CR LF, the last one too, and
# nothing was lost on the way (the same text once the CRs are gone).
src=$(cd "$(dirname "$0")/../.." && pwd)
while IFS= read -r f; do
  rel=${f#"$name"/}
  [ "$(grep -c $'\r$' "$scratch/unpacked/$f")" = "$(wc -l <"$scratch/unpacked/$f")" ] \
    || fail "$rel has lines without CR LF"
  if [ "$rel" = lumi.txt ]; then
    [ "$(cat "$scratch/unpacked/$f")" = $'COM3 115200\r' ] || fail "lumi.txt is not the sample"
  else
    cmp -s <(tr -d '\r' <"$scratch/unpacked/$f") <(tr -d '\r' <"$src/$rel" | sed '$a\') \
      || fail "$rel differs from $rel in the sources"
  fi
done < <(printf '%s\n' "$expected" | grep -E '\.(md|txt|TXT)$')

# The user guide's links (](path), not web addresses) lead to files here.
links=$(grep -o '](\([^)]*\))' "$top/README.md" | sed 's/^](//; s/)$//' | grep -v '^[a-z]*:' || true)
[ -n "$links" ] || fail "README.md links to nothing: the check would prove nothing"
for l in $links; do
  [ -f "$top/${l%%#*}" ] || fail "README.md links to $l, which is not in the package"
done

# The programs run from the unpacked folder, started from another one.
mkdir "$scratch/elsewhere"
cd "$scratch/elsewhere"
out=$(wine "$top/lumi.exe" --version 2>/dev/null | tr -d '\r')
[ "$out" = "lumi $version" ] || fail "lumi.exe --version says '$out', not 'lumi $version'"
help=$(wine "$top/lumi-peer.exe" --help 2>/dev/null | tr -d '\r')
case "$help" in *"send PORT FILE"*) ;; *) fail "lumi-peer.exe --help shows no usage: $help" ;; esac
case "$help" in *pty*) fail "lumi-peer.exe --help offers the pty mode: $help" ;; esac
case "$help" in *COM*) ;; *) fail "lumi-peer.exe --help does not say how ports are named: $help" ;; esac
status=0
wine "$top/lumi-peer.exe" pty >/dev/null 2>"$scratch/pty.err" || status=$?
[ "$status" = 2 ] || fail "lumi-peer.exe pty ended with $status, not 2"
grep -q "unknown command pty" "$scratch/pty.err" || fail "lumi-peer.exe pty said: $(cat "$scratch/pty.err")"
echo "package: $(basename "$zip") holds the expected files; lumi.exe $version and lumi-peer.exe run unpacked"
