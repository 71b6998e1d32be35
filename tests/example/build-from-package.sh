#!/usr/bin/env bash
# Builds the example effect (examples/) the way an author outside this tree
# does: the framework installed from BUILD_DIR into WORK/prefix, then the
# example's own project configured against that prefix alone and built into
# WORK/example (WORK/example/QariExample.so, or .dll from a Windows build with
# the toolchain file that comes with the package). WORK is made afresh.
#
#   build-from-package.sh BUILD_DIR SOURCE_DIR WORK [windows]
set -euo pipefail
build="$1"
source="$2"
work="$3"
target="${4:-linux}"

rm -rf "$work"
mkdir -p "$work"
cmake --install "$build" --prefix "$work/prefix" >"$work/install.log"
configure=(-S "$source/examples" -B "$work/example" -DCMAKE_BUILD_TYPE=Release)
if [ "$target" = windows ]; then
  configure+=(-DCMAKE_TOOLCHAIN_FILE="$work/prefix/lib/cmake/QarFX/mingw-w64-x86_64.cmake")
else
  configure+=(-DCMAKE_PREFIX_PATH="$work/prefix")
fi
cmake "${configure[@]}" >"$work/configure.log" || { cat "$work/configure.log"; exit 1; }
cmake --build "$work/example"
