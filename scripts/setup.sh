#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine and builds everything: the Debian
# packages, the Linux build in build/ (build/QariGlimmet.so, the host, the
# renderer, tests and benchmark), the Windows build in build-windows/
# (QariGlimmet.dll with its test host) and the download made from it,
# out/QariGlimmet-<version>-win64.zip. Running it again rebuilds what changed
# and makes the zip afresh.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "$(id -u)" = 0 ]; then
  bash scripts/install-packages.sh
else
  sudo bash scripts/install-packages.sh
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build
bash scripts/build-windows.sh build-windows
bash scripts/package-windows.sh
