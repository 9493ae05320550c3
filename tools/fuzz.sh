#!/usr/bin/env bash
# Runs the fuzz targets of a fuzz build, one after another, each from its
# committed seed corpus and with its dictionary (tests/fuzz/<target>.dict).
#
#   tools/fuzz.sh BUILD_DIR [SECONDS_PER_TARGET]
#       a short run of every target (10 s by default), as tools/test.sh does
#   tools/fuzz.sh --long SECONDS [BUILD_DIR] [TARGET...]
#       a long run of the named targets (all by default; BUILD_DIR defaults to
#       build-fuzz); the corpus grows in build-fuzz/corpus/<target>, which the
#       next long run starts from. Each line of the log
#       (build-fuzz/<target>.log) begins with the seconds since the target
#       started; at the end a table gives each target's average inputs per
#       second and its coverage (cov: and ft:) at 1, 10 and 30 minutes, from
#       the last line logged by then ("-" when the run was shorter). New finds
#       worth keeping are copied by hand into tests/fuzz/corpus/<target>
#       (after -merge=1, to keep it small).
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

# Prefixes every line read with the whole seconds since the start.
stamp() {
  local line start=$SECONDS
  while IFS= read -r line || [ -n "$line" ]; do
    printf '%6ds %s\n' $((SECONDS - start)) "$line"
  done
}

# "cov/ft" of the last coverage line of a stamped log at or before the
# second given, "-" when the run was shorter than that.
coverageat() {
  local log=$1 mark=$2
  [ "$secs" -ge "$mark" ] || { echo "-"; return; }
  awk -v mark="$mark" '{ t = $1; sub(/s$/, "", t) }
    t + 0 <= mark + 0 && /cov: [0-9]+/ {
      c = $0; sub(/.*cov: /, "", c); sub(/ .*/, "", c)
      f = $0; sub(/.*ft: /, "", f); sub(/ .*/, "", f)
      last = c "/" f }
    END { print (last == "" ? "-" : last) }' "$log"
}
summary=()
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
    rc=0
    (cd "$build" && "./$name" -max_total_time="$secs" -max_len=4096 -print_final_stats=1 \
        -error_exitcode=77 "${dict[@]}" "$work" "$seeds" 2>&1) | stamp >"$log" || rc=$?
    if [ "$rc" != 0 ]; then tail -n 60 "$log"; exit 1; fi
    { grep -E '^ *[0-9]+s #[0-9]+[[:space:]]+(pulse|DONE)' "$log" || true; } | tail -n 1
    rate=$({ grep -E '^ *[0-9]+s stat::average_exec_per_sec' "$log" || true; } | awk '{ print $NF }' | tail -n 1)
    summary+=("$(printf '%-14s %10s %16s %16s %16s' "$name" "${rate:--}" "$(coverageat "$log" 60)" \
        "$(coverageat "$log" 600)" "$(coverageat "$log" 1800)")")
  else
    work=$(mktemp -d)
    [ -d "$seeds" ] && cp -r "$seeds"/. "$work"/ 2>/dev/null || true
    echo "fuzz $name for ${secs}s"
    (cd "$work" && "$build/$name" -max_total_time="$secs" -print_final_stats=0 \
        -error_exitcode=77 "${dict[@]}" "$work" >"$work.log" 2>&1) || { tail -n 60 "$work.log"; exit 1; }
    rm -rf "$work" "$work.log"
  fi
done
if [ "$long" = 1 ]; then
  echo
  printf '%-14s %10s %16s %16s %16s\n' target "inputs/s" "cov/ft at 1 min" "at 10 min" "at 30 min"
  printf '%s\n' "${summary[@]}"
fi
