#!/usr/bin/env bash
# Start-up (time to the first painted frame) and idle memory (resident set 3 s
# after start) of lumi beside gtkterm and CuteCom, each started ROUNDS times
# (default 10), alternating, on one private X server (firstframe.cpp).
# The peers are installed by bench/install-peers.sh; missing ones are left out.
# LUMI_BINARY_DIR names the build holding lumi (default: <source>/build).
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../tests/e2e/lib.sh"
e2e_init
g++ -O2 -o "$E2E_DIR/firstframe" "$here/firstframe.cpp" -lX11 || exit 1
# gtkterm asks about its new configuration file on its first start only:
# give it one beforehand so that every start is the same.
# The font is a quoted string: unquoted, gtkterm 1.2 reports a syntax error
# in a dialog over its window at every start.
printf '[default]\nport = /dev/null\nspeed = 115200\nfont = "Monospace 12"\n' >"$XDG_CONFIG_HOME/.gtktermrc"
progs=("$LUMI_BIN")
command -v gtkterm >/dev/null && progs+=(gtkterm)
command -v cutecom >/dev/null && progs+=(cutecom)
out="$E2E_DIR/results"
: >"$out"
for _ in $(seq "${ROUNDS:-10}"); do
  for p in "${progs[@]}"; do
    line=$("$E2E_DIR/firstframe" 3000 "$p")
    echo "$(basename "$p") $line" | tee -a "$out" >&2
  done
done
awk '
  { n = $1; t[n] = t[n] " " $4; r[n] = r[n] " " $8; names[n] = 1 }
  function median(list,   a, k, i, j, x) {
    k = split(list, a, " ")
    for (i = 1; i <= k; i++) for (j = i + 1; j <= k; j++) if (a[j] + 0 < a[i] + 0) { x = a[i]; a[i] = a[j]; a[j] = x }
    return k % 2 ? a[(k + 1) / 2] : (a[k / 2] + a[k / 2 + 1]) / 2
  }
  END { for (n in names) printf "%s: median first frame %.3f s, median idle rss %.1f MB\n", n, median(t[n]), median(r[n]) / 1024 }' "$out" | sort
