#!/usr/bin/env bash
# Builds the program folder build/dist/ and starts what it holds: the demo
# quote server first, then the launcher (which starts the terminal) or, while
# there is no launcher yet, the terminal itself with "VelupStart".
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/build.sh"
dist="$root/build/dist"
cd "$dist"

server_pid=""
cleanup() { [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true; }
trap cleanup EXIT INT TERM

if [ -x ./velmora-demo-server ]; then
  ./velmora-demo-server &
  server_pid=$!
  # Wait (at most 5 s) until it listens, so that an automatic login finds it.
  port=$(grep -o '<Srv [^>]*port="[0-9]*"' config.xml 2>/dev/null | head -n1 | grep -o '[0-9]*"$' | tr -d '"' || true)
  for _ in $(seq 50); do
    { [ -n "$port" ] && (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; } && break
    sleep 0.1
  done
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: no display; starting under Xvfb" >&2
  launch=(xvfb-run -a)
else
  launch=()
fi
export QTWEBENGINE_DISABLE_SANDBOX=1

if [ -x ./Velup ]; then
  "${launch[@]}" ./Velup "$@"
elif [ -x ./Quillon ]; then
  "${launch[@]}" ./Quillon VelupStart "$@"
else
  echo "run.sh: the program folder $dist holds no program to start yet:" >&2
  ls -1 "$dist" >&2
fi
