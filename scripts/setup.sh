#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine and builds everything: packages, the
# Linux plugin build/QariGlimmet.so with its tests, host and renderer.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "$(id -u)" = 0 ]; then
  bash scripts/install-packages.sh
else
  sudo bash scripts/install-packages.sh
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build
