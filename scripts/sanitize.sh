#!/usr/bin/env bash
# Builds the programs and tests with AddressSanitizer and
# UndefinedBehaviorSanitizer (gcc) in build-asan/ and runs the whole test
# suite there (./test.sh --sanitize). Any report fails the test that made it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
build="$root/build-asan"
flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_BUILD_BENCH=OFF \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined"
fi
cmake --build "$build" -j "$(nproc)"
cd "$build"
export QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1
# Leaks are reported, except those allocated inside third-party libraries
# (scripts/sanitize.supp).
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/scripts/sanitize.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
# Tests that cannot run under the sanitizers for a third-party reason, by
# name (a ctest regular expression); empty when none.
excluded=""
start=$(date +%s)
status=0
if [ -n "$excluded" ]; then
  ctest --output-on-failure --timeout 600 -j "$(nproc)" -E "$excluded" || status=$?
else
  ctest --output-on-failure --timeout 600 -j "$(nproc)" || status=$?
fi
echo "sanitize: whole suite in $(( $(date +%s) - start )) s"
exit $status
