#!/usr/bin/env bash
# The Debian package: cpack builds the .deb from the build directory into a
# scratch directory; dpkg -x unpacks it into a scratch root, where lumi-peer
# must run and every shipped file must be in its place.
set -euo pipefail
LUMI_SOURCE_DIR=${LUMI_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
LUMI_BINARY_DIR=${LUMI_BINARY_DIR:-$LUMI_SOURCE_DIR/build}
name=test_package
fail() { echo "[$name] FAIL: $*" >&2; exit 1; }

[ -f "$LUMI_BINARY_DIR/CPackConfig.cmake" ] || fail "no CPackConfig.cmake in $LUMI_BINARY_DIR"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

(cd "$scratch" && cpack --config "$LUMI_BINARY_DIR/CPackConfig.cmake" -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1) ||
  { cat "$scratch/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$scratch"/out/lumi_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || { cat "$scratch/cpack.log" >&2; fail "cpack made no lumi_*.deb"; }

# Control fields: the name, and dependencies that bring GTK along.
[ "$(dpkg-deb -f "$deb" Package)" = lumi ] || fail "package name is not lumi"
depends=$(dpkg-deb -f "$deb" Depends)
case "$depends" in *libgtk-3-0*) ;; *) fail "Depends lacks libgtk-3-0: $depends" ;; esac
case "$depends" in *libc6*) ;; *) fail "Depends lacks libc6: $depends" ;; esac

root="$scratch/root"
dpkg -x "$deb" "$root"
for f in usr/bin/lumi usr/bin/lumi-peer \
         usr/share/applications/lumi.desktop \
         usr/share/icons/hicolor/scalable/apps/lumi.svg \
         usr/share/icons/hicolor/128x128/apps/lumi.png \
         usr/share/doc/lumi/README.md usr/share/doc/lumi/protocol.md \
         usr/share/doc/lumi/FONT-SOURCES.md usr/share/doc/lumi/IME-SOURCES.md; do
  [ -s "$root/$f" ] || fail "$f missing or empty in the package"
done
[ -x "$root/usr/bin/lumi" ] && [ -x "$root/usr/bin/lumi-peer" ] || fail "programs not executable"
grep -q '^Exec=lumi' "$root/usr/share/applications/lumi.desktop" || fail "desktop entry does not start lumi"
# Nothing of the build leaks in: no test programs, no headers, no absolute
# build paths as file names.
if dpkg-deb -c "$deb" | grep -E '/(test_|bench_|fuzz_)|\.h$|/work/'; then fail "stray files in the package"; fi

# The unpacked peer runs from the scratch root and answers --help.
out=$("$root/usr/bin/lumi-peer" --help 2>&1) || fail "lumi-peer --help failed: $out"
case "$out" in *pty*) ;; *) fail "lumi-peer --help does not show its usage: $out" ;; esac
# The unpacked lumi links (its libraries resolve) without starting a window.
if ldd "$root/usr/bin/lumi" | grep -q 'not found'; then fail "lumi has unresolved libraries"; fi

echo "[$name] PASS: $(basename "$deb"), $(dpkg-deb -c "$deb" | grep -c '^-') files"
