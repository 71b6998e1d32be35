#!/usr/bin/env bash
# Builds the Windows deliverable and tests it under Wine:
#   1. scripts/build-windows.sh (DLL, Windows host library, test host);
#   2. the Linux build renders the reference run (ffgl-crosscheck on
#      QariGlimmet.so) into BUILD_WINDOWS/crosscheck/linux;
#   3. ctest in the Windows build folder, inside one Xvfb: the DLL's exports
#      and imports, then ffgl-crosscheck.exe under Wine against the reference.
#
#   scripts/test-windows.sh
# QG_LINUX_BUILD (default build) and QG_WINDOWS_BUILD (default build-windows)
# choose the build folders.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
win="${QG_WINDOWS_BUILD:-$root/build-windows}"
linux="${QG_LINUX_BUILD:-$root/build}"

bash "$root/scripts/build-windows.sh" "$win"

if [ ! -f "$linux/build.ninja" ]; then
  cmake -S "$root" -B "$linux" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$linux" -j2 --target QariGlimmet ffgl-crosscheck

# The same pinned GL version on both sides; the demo clock makes the frames
# depend on the host time alone.
export MESA_GL_VERSION_OVERRIDE=4.1 MESA_GLSL_VERSION_OVERRIDE=410 FX_DEMO_CLOCK=1

rm -rf "$win/crosscheck"
echo "== Linux reference run"
LIBGL_ALWAYS_SOFTWARE=1 EGL_PLATFORM=surfaceless \
  "$linux/ffgl-crosscheck" --plugin "$linux/QariGlimmet.so" --out "$win/crosscheck/linux"

echo "== Windows build under Wine"
# One Xvfb for the whole job: a wineserver left running keeps the display it
# first saw, so it is stopped before Xvfb goes away.
xvfb-run -a -s "-screen 0 1280x720x24" sh -c '
  ctest --test-dir "$1" --output-on-failure
  rc=$?
  WINEPREFIX="$1/wineprefix" wineserver -k 2>/dev/null
  exit $rc' sh "$win"
