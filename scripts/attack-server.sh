#!/usr/bin/env bash
# Attacks a demo server as an outsider would and prints what it found:
# malformed frames, a client that never reads, a pipelined flood, half-sent
# headers, a connection flood, reset-code and password guessing. The server
# runs on a free loopback port; the whole run is bounded in time.
# Usage: scripts/attack-server.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
cmake --build "$BUILD" -j2 --target velmora-demo-server velmora-attack >/dev/null
exec timeout 300 "$BUILD/server/velmora-attack" "$BUILD/dist/velmora-demo-server"
