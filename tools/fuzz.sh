#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a few seconds each, starting from
# its committed seed corpus. Usage: tools/fuzz.sh BUILD_DIR SECONDS_PER_TARGET
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$1
secs=${2:-10}
for src in "$top"/tests/fuzz/fuzz_*.cpp; do
  name=$(basename "$src" .cpp)
  seeds="$top/tests/fuzz/corpus/$name"
  work=$(mktemp -d)
  [ -d "$seeds" ] && cp -r "$seeds"/. "$work"/ 2>/dev/null || true
  echo "fuzz $name for ${secs}s"
  (cd "$work" && "$build/$name" -max_total_time="$secs" -print_final_stats=0 \
      -error_exitcode=77 "$work" >"$work.log" 2>&1) || { tail -n 60 "$work.log"; exit 1; }
  rm -rf "$work" "$work.log"
done
