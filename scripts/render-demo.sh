#!/usr/bin/env bash
# The main job: renders the built-in demo clip through the plugin with its
# default settings into out/ (out/demo.mp4 and the contact sheet
# out/demo-sheet.png). Builds the renderer first when it is missing.
# Extra arguments go to ffgl-render (for example --set Dot_Size=14).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ ! -x build/ffgl-render ] || [ ! -f build/QariGlimmet.so ]; then
  if [ ! -f build/build.ninja ]; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  fi
  cmake --build build --target ffgl-render
fi

exec build/ffgl-render --out out "$@"
