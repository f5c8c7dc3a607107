#!/usr/bin/env bash
# Builds a signed release folder from the program folder for the updater:
# "UFileList.xml" with the size and SHA-256 of every file, its Ed25519
# signature "UFileList.xml.sig" and the files under their relative paths.
# The demo quote server serves such a folder (--update-dir DIR).
#
#   scripts/make-release.sh --version A.B.C.D --out DIR [--from DIR]
#       [--key SECRET] [--min-version A.B.C.D] [--news LINE]...
#       [--previous DIR] [FILE...]
#
# --from defaults to build/dist, --key to the build's demo key
# (build/release-keys/release.sec); a real publisher passes its own secret
# key and builds with -DVELMORA_RELEASE_PUBLIC_KEY=<its public key>. FILEs
# are paths relative to the program folder; none = the whole folder (without
# CFG/evh.dat and upgrade/). --previous keeps the releases of an earlier
# release folder in the list, so that older installs get every change.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
cmake --build "$build" --target velmora-release release_key >/dev/null

args=()
have_from=no have_key=no
for a in "$@"; do
  case "$a" in
    --from) have_from=yes ;;
    --key) have_key=yes ;;
  esac
  args+=("$a")
done
[ "$have_from" = yes ] || args=(--from "$build/dist" "${args[@]}")
[ "$have_key" = yes ] || args=(--key "$build/release-keys/release.sec" "${args[@]}")
exec "$build/tools/velmora-release" build "${args[@]}"
