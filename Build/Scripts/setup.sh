#!/usr/bin/env bash
# Installs the Debian packages the build needs, only when one is missing.
# Usage: setup.sh [base|bench]
set -euo pipefail
packages=(cmake ninja-build g++ ccache pkg-config libgtest-dev libgmock-dev zlib1g-dev libicu-dev libunwind-dev libdw-dev libelf-dev libbz2-dev liblzma-dev iproute2)
if [ "${1:-base}" = bench ]; then
  packages+=(libbenchmark-dev libmimalloc-dev libjemalloc-dev libabsl-dev libspdlog-dev libtbb-dev libssl-dev libglm-dev rapidjson-dev nlohmann-json3-dev)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then sudo=sudo; else sudo=; fi
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
fi
