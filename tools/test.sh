#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test:
#   1. the normal build: unit, integration and end-to-end tests (Xvfb);
#   2. unit and integration tests under AddressSanitizer (leaks included) + UndefinedBehaviorSanitizer;
#   3. the threaded integration tests under ThreadSanitizer;
#   4. a short run of every fuzz target (clang + libFuzzer);
#   5. the Windows edition, cross-built with mingw-w64, its tests under Wine.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/install-deps.sh"
jobs=$(nproc)

step() { printf '\n=== %s ===\n' "$*"; }

step "build"
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" -j"$jobs"
step "tests"
(cd "$top/build" && ctest --output-on-failure -j"$jobs" --timeout 600)

step "AddressSanitizer + UndefinedBehaviorSanitizer"
cmake -S "$top" -B "$top/build-asan" -DCMAKE_BUILD_TYPE=Debug -DLUMI_SANITIZE=address \
      -DLUMI_GUI=OFF -DLUMI_BENCH=OFF >/dev/null
cmake --build "$top/build-asan" -j"$jobs"
(cd "$top/build-asan" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
   ctest --output-on-failure -j"$jobs" -L 'unit|integration' --timeout 600)

step "ThreadSanitizer"
cmake -S "$top" -B "$top/build-tsan" -DCMAKE_BUILD_TYPE=Debug -DLUMI_SANITIZE=thread \
      -DLUMI_GUI=OFF -DLUMI_BENCH=OFF >/dev/null
cmake --build "$top/build-tsan" -j"$jobs"
(cd "$top/build-tsan" && TSAN_OPTIONS=halt_on_error=1 \
   ctest --output-on-failure -j"$jobs" -L integration --timeout 600)

if [ -d "$top/tests/fuzz" ] && ls "$top"/tests/fuzz/fuzz_*.cpp >/dev/null 2>&1; then
  step "fuzz (short runs)"
  CC=clang CXX=clang++ cmake -S "$top" -B "$top/build-fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DLUMI_FUZZ=ON -DLUMI_GUI=OFF -DLUMI_BENCH=OFF -DLUMI_TESTS=OFF >/dev/null
  cmake --build "$top/build-fuzz" -j"$jobs"
  "$top/tools/fuzz.sh" "$top/build-fuzz" 10
fi
step "Windows edition (mingw-w64, tests under Wine)"
# lumi-peer.exe's transfer test talks to the Linux lumi-peer built above.
"$top/tools/windows.sh"

echo "all tests passed"
