#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the terminal need.
set -euo pipefail
pkgs=(build-essential cmake ninja-build pkg-config
      qt6-base-dev libgl-dev
      libsqlite3-dev liblzo2-dev
      libgtest-dev libgmock-dev libbenchmark-dev libssl-dev
      clang libclang-rt-14-dev lld
      python3 xvfb xauth fonts-dejavu-core)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
