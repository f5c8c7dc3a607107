#!/usr/bin/env bash
# Builds everything and runs every test; exits non-zero on any failure.
#   ./test.sh              the normal build (build/) and its tests
#   ./test.sh --sanitize   the same tests built with AddressSanitizer and
#                          UndefinedBehaviorSanitizer in build-asan/
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
if [ "${1:-}" = "--sanitize" ]; then
  exec "$root/scripts/sanitize.sh"
fi
"$root/scripts/build.sh"
cd "$root/build"
export QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1
ctest --output-on-failure --timeout 300 -j "$(nproc)"
