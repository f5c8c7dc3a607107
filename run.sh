#!/usr/bin/env bash
# Builds the program folder build/dist/ and starts what it holds: the demo
# quote server first, then the launcher (which starts the terminal) or, while
# there is no launcher yet, the terminal itself with "VelupStart".
#
#   ./run.sh [server options] [launcher arguments]
#   ./run.sh [server options] -- [launcher arguments]
#
# Server options are the demo server's "--name value" or "--name=value"
# (e.g. --clock replay=10, --disconnect-after 60); every other argument goes
# to the launcher (e.g. account:<user>:<credential>). With a "--", everything
# before it goes to the server and everything after it to the launcher.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)

server_args=()
launcher_args=()
if printf '%s\n' "$@" | grep -qx -- '--'; then
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do server_args+=("$1"); shift; done
  shift
  launcher_args=("$@")
else
  while [ $# -gt 0 ]; do
    case "$1" in
      --*=*) server_args+=("$1"); shift ;;
      --*)
        server_args+=("$1"); shift
        if [ $# -gt 0 ]; then server_args+=("$1"); shift; fi ;;
      *) launcher_args+=("$1"); shift ;;
    esac
  done
fi

"$root/scripts/build.sh"
dist="$root/build/dist"
cd "$dist"

server_pid=""
cleanup() { [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true; }
trap cleanup EXIT INT TERM

if [ -x ./velmora-demo-server ]; then
  ./velmora-demo-server "${server_args[@]}" &
  server_pid=$!
  # Wait until it listens (building the market takes a few seconds, more on
  # a loaded machine; at most 60 s), so that an automatic login finds it.
  port=$(grep -o '<Srv [^>]*port="[0-9]*"' config.xml 2>/dev/null | head -n1 | grep -o '[0-9]*"$' | tr -d '"' || true)
  for _ in $(seq 600); do
    { [ -n "$port" ] && (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; } && break
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
  done
  if ! kill -0 "$server_pid" 2>/dev/null; then
    server_pid=""
    echo "run.sh: the demo server ended (see its message above); nothing else is started" >&2
    exit 1
  fi
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: no display; starting under Xvfb" >&2
  launch=(xvfb-run -a)
else
  launch=()
fi
export QTWEBENGINE_DISABLE_SANDBOX=1

if [ -x ./Velup ]; then
  # An account argument goes through the environment, which other users
  # cannot read (a command line is visible to all).
  rest=()
  for a in "${launcher_args[@]}"; do
    case "$a" in account?*) export VELMORA_ACCOUNT="$a" ;; *) rest+=("$a") ;; esac
  done
  # The launcher ends once it has started the terminal: wait (under the same
  # display) until this program folder's terminal has ended too.
  "${launch[@]}" bash -c '
    ./Velup "$@" || exit
    while ls -l /proc/[0-9]*/exe 2>/dev/null | grep -q -- " -> $PWD/Quillon\$"; do sleep 1; done' velup "${rest[@]}"
elif [ -x ./Quillon ]; then
  "${launch[@]}" ./Quillon VelupStart "${launcher_args[@]}"
else
  echo "run.sh: the program folder $dist holds no program to start yet:" >&2
  ls -1 "$dist" >&2
fi
