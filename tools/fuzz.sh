#!/usr/bin/env bash
# Runs the fuzz targets of a fuzz build, one after another, each from its
# committed seed corpus and with its dictionary (tests/fuzz/<target>.dict).
#
#   tools/fuzz.sh BUILD_DIR [SECONDS_PER_TARGET]
#       a short run of every target (10 s by default), as tools/test.sh does
#   tools/fuzz.sh --long SECONDS [BUILD_DIR] [TARGET...]
#       a long run of the named targets (all by default; BUILD_DIR defaults to
#       build-fuzz); the corpus grows in build-fuzz/corpus/<target>, which the
#       next long run starts from, and the log shows inputs per second and
#       coverage. New finds worth keeping are copied by hand into
#       tests/fuzz/corpus/<target> (after -merge=1, to keep it small).
# One process at a time: the machines this runs on are small and shared.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
long=0
if [ "${1:-}" = "--long" ]; then
  long=1
  secs=${2:?"--long needs SECONDS"}
  build=${3:-$top/build-fuzz}
  shift $(( $# >= 3 ? 3 : $# ))
  targets=("$@")
else
  build=${1:?"usage: tools/fuzz.sh BUILD_DIR [SECONDS] | --long SECONDS [BUILD_DIR] [TARGET...]"}
  secs=${2:-10}
  targets=()
fi
build=$(cd "$build" && pwd)
if [ ${#targets[@]} -eq 0 ]; then
  for src in "$top"/tests/fuzz/fuzz_*.cpp; do targets+=("$(basename "$src" .cpp)"); done
fi
for name in "${targets[@]}"; do
  [ -x "$build/$name" ] || { echo "no fuzz target $build/$name" >&2; exit 1; }
  seeds="$top/tests/fuzz/corpus/$name"
  dict=()
  [ -f "$top/tests/fuzz/$name.dict" ] && dict=(-dict="$top/tests/fuzz/$name.dict")
  if [ "$long" = 1 ]; then
    work="$build/corpus/$name"
    log="$build/$name.log"
    mkdir -p "$work"
    echo "fuzz $name for ${secs}s (corpus $work, log $log)"
    # Crash inputs land beside the log; the run stops at the first one.
    (cd "$build" && "./$name" -max_total_time="$secs" -max_len=4096 -print_final_stats=1 \
        -error_exitcode=77 "${dict[@]}" "$work" "$seeds" >"$log" 2>&1) || {
      tail -n 60 "$log"; exit 1; }
    { grep -E '^#[0-9]+[[:space:]]+(pulse|DONE)' "$log" || true; } | tail -n 1
    { grep -E '^stat::average_exec_per_sec' "$log" || true; } | tr -s ' ' 
  else
    work=$(mktemp -d)
    [ -d "$seeds" ] && cp -r "$seeds"/. "$work"/ 2>/dev/null || true
    echo "fuzz $name for ${secs}s"
    (cd "$work" && "$build/$name" -max_total_time="$secs" -print_final_stats=0 \
        -error_exitcode=77 "${dict[@]}" "$work" >"$work.log" 2>&1) || { tail -n 60 "$work.log"; exit 1; }
    rm -rf "$work" "$work.log"
  fi
done
