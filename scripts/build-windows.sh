#!/usr/bin/env bash
# Cross-builds the Windows deliverable in one command: a static MinGW GLEW,
# then build-windows/QariGlimmet.dll, the Windows host library and the test
# host build-windows/ffgl-crosscheck.exe.
#
#   scripts/build-windows.sh [BUILD_DIR]        (default: build-windows)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-windows}"
mkdir -p "$build"
build="$(cd "$build" && pwd)"

bash "$root/scripts/build-mingw-glew.sh" "$build/glew"

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release \
    -DQG_MINGW_GLEW_DIR="$build/glew" \
    -DQG_BUILD_BENCH=OFF
fi
cmake --build "$build" -j2
