#!/usr/bin/env bash
# Installs the Debian packages the build, the programs and the tests need.
# Only what is missing is installed; when everything is there this costs nothing.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ ccache lld gdb pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-webengine-dev qt6-webchannel-dev
  qt6-httpserver-dev qt6-websockets-dev libqt6sql6-sqlite
  zlib1g-dev libminizip-dev qtkeychain-qt6-dev libsecret-1-dev libsodium-dev
  libgtest-dev libbenchmark-dev valgrind
  xvfb xauth fonts-noto-cjk fonts-wqy-microhei
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
echo "install-deps: done"
