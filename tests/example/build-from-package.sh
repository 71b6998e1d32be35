#!/usr/bin/env bash
# Builds the example effect (examples/) the way an author outside this tree
# does: the framework installed from BUILD_DIR into WORK/prefix, then the
# example's own project configured against that prefix alone and built into
# WORK/example (WORK/example/QariExample.so). WORK is made afresh. Further
# arguments go to the example's configure (the sanitized builds hand in their
# compiler and flags).
#
#   build-from-package.sh BUILD_DIR SOURCE_DIR WORK [CMAKE_ARGUMENT...]
set -euo pipefail
build="$1"
source="$2"
work="$3"
shift 3

rm -rf "$work"
mkdir -p "$work"
cmake --install "$build" --prefix "$work/prefix" >"$work/install.log"
cmake -S "$source/examples" -B "$work/example" -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$work/prefix" "$@" >"$work/configure.log" || { cat "$work/configure.log"; exit 1; }
cmake --build "$work/example"
