#!/usr/bin/env bash
# Side-by-side benchmarks against what a user would pick instead (not part of
# the tests or of the normal build):
#   peer_indicators  the indicator engine vs Tulip Indicators (C sources of the
#                    npm package "tulind", pinned and checked, compiled in)
#   peer_kchart      the K-line redraw vs QCustomPlot (Debian package)
# Everything fetched goes to the build folder, never into the tree.
# Usage: scripts/bench-peers.sh [BUILD_DIR] [ROUNDS]   (default: build-peers, 41)
# One indicator alone: build-peers/bench/peer_indicators ROUNDS NAME (e.g. 41 BOLL).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=${1:-build-peers}
ROUNDS=${2:-41}
TULIND_VERSION=0.8.20
TULIND_SHA256=91913ce9772326d906b0ef2ef4b222e1e9479d7d0ef827428ef9f0000953bc8e

mkdir -p "$BUILD/peers"
PEERS=$(cd "$BUILD/peers" && pwd)

# Tulip Indicators: the package tarball only (no install scripts run), checked
# against the digest it was measured with before anything is compiled.
if [ ! -f "$PEERS/tulind/package/package.json" ]; then
  rm -rf "$PEERS/tulind" && mkdir -p "$PEERS/tulind"
  (cd "$PEERS/tulind" && npm pack --silent "tulind@$TULIND_VERSION" >/dev/null)
  tgz="$PEERS/tulind/tulind-$TULIND_VERSION.tgz"
  echo "$TULIND_SHA256  $tgz" | sha256sum -c --quiet - || { echo "tulind tarball digest mismatch" >&2; exit 1; }
  tar -xzf "$tgz" -C "$PEERS/tulind"
fi

# QCustomPlot for Qt 6.
missing=()
for p in libqcustomplot-dev libqcustomplot2.1-qt6; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  apt-get install -y --no-install-recommends "${missing[@]}"
fi

export CCACHE_BASEDIR=$ROOT CCACHE_NOHASHDIR=1
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
  -DCMAKE_C_COMPILER_LAUNCHER=ccache -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_PEERS=ON \
  -DVELMORA_TULIP_DIR="$PEERS/tulind/package" >/dev/null
cmake --build "$BUILD" -j2 --target peer_indicators peer_kchart

status=0
"$BUILD/bench/peer_indicators" "$ROUNDS" || status=$?
echo
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$BUILD/bench/peer_kchart" "$ROUNDS" || status=$?
exit $status
