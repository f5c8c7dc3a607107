#!/usr/bin/env bash
# Builds the fuzz programs (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz/ and runs them.
#
#   scripts/fuzz.sh                 every target, 60 s each, one after another
#   scripts/fuzz.sh fuzz_answers    one target
#   scripts/fuzz.sh all 600         every target, 10 minutes each
#   scripts/fuzz.sh --list          the targets
#
# Each run starts from a copy of the committed corpus (tests/fuzz/corpus/<target>)
# in build-fuzz/corpus/<target>, so the committed one only changes by hand.
# A crash stops the run; its input stays in build-fuzz/crashes/<target>/.
# After mending the reader, add that input to the committed corpus: the normal
# test run then replays it on every build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
target=${1:-all}
seconds=${2:-60}
build="$root/build-fuzz"

"$root/scripts/install-deps.sh"
# The fuzz compiler is needed only here, not by the normal build and tests.
missing=()
for p in clang libclang-rt-14-dev; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then missing+=("$p"); fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "fuzz: installing ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi

flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DVELMORA_FUZZ=ON -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_BENCH=OFF
fi
targets=$(cd "$root/tests/fuzz" && ls fuzz_*.cpp | sed 's/\.cpp$//')
if [ "$target" = "--list" ]; then echo "$targets"; exit 0; fi
if [ "$target" != "all" ]; then
  if ! grep -qx "$target" <<<"$targets"; then echo "fuzz: no target $target (--list)" >&2; exit 2; fi
  targets=$target
fi
# shellcheck disable=SC2086
cmake --build "$build" -j2 --target $targets

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/scripts/sanitize.supp:print_suppressions=0}
export QT_QPA_PLATFORM=offscreen
status=0
for t in $targets; do
  work="$build/corpus/$t"
  crashes="$build/crashes/$t"
  mkdir -p "$work" "$crashes"
  cp -n "$root/tests/fuzz/corpus/$t/"* "$work/" 2>/dev/null || true
  echo "fuzz: $t for ${seconds}s"
  rc=0
  "$build/fuzz/$t" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -max_len=262144 \
    -print_final_stats=1 -artifact_prefix="$crashes/" "$work" >"$build/$t.log" 2>&1 || rc=$?
  grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' "$build/$t.log" || true
  if [ "$rc" -ne 0 ]; then
    tail -n 60 "$build/$t.log"
    echo "fuzz: $t found a fault (log $build/$t.log, input in $crashes/)" >&2
    status=1
  fi
done
exit $status
