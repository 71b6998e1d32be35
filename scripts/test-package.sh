#!/usr/bin/env bash
# Runs the README's "Writing an effect" as an author would, then checks what
# it made: every sh block of that section runs in a fresh home folder (the
# framework installed from build/ and build-windows/, the example and a new
# effect from the skeleton built against the packages alone), then
#   - the example's Linux library goes through its picture test (the tint
#     computed on the CPU, through the host library);
#   - the new effect from the skeleton draws through the host, and the shader
#     dump the README asks for holds its programs;
#   - the example's DLL runs under Wine against the Linux library's run.
#
#   scripts/test-package.sh
# QG_LINUX_BUILD (default build) and QG_WINDOWS_BUILD (default build-windows)
# choose the build folders; both must be built (scripts/test.sh has by now).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
linux="${QG_LINUX_BUILD:-$root/build}"
win="${QG_WINDOWS_BUILD:-$root/build-windows}"
fail() { echo "FAIL: $*" >&2; exit 1; }

[ -f "$win/QariGlimmet.dll" ] || fail "no Windows build in $win (scripts/build-windows.sh makes it)"
cmake --build "$linux" --target qarfx ffgl-render ffgl-crosscheck qg-tests-example
cmake --build "$win" --target qarfx ffgl-crosscheck

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

echo "== the README's commands"
awk '/^## Writing an effect/ {inside = 1; next}
     inside && /^## / {inside = 0}
     inside && /^```sh$/ {block = 1; next}
     inside && block && /^```$/ {block = 0; next}
     inside && block {print}' "$root/README.md" > "$work/readme.sh"
[ -s "$work/readme.sh" ] || fail "no sh block under \"Writing an effect\" in README.md"
cat "$work/readme.sh"
mkdir -p "$work/home"
(cd "$root" && HOME="$work/home" bash -euo pipefail "$work/readme.sh") || fail "a command of the README failed"
home="$work/home"

export MESA_GL_VERSION_OVERRIDE=4.1 MESA_GLSL_VERSION_OVERRIDE=410
gl_env=(LIBGL_ALWAYS_SOFTWARE=1 EGL_PLATFORM=surfaceless)

echo "== the example's Linux library, built against the package"
env "${gl_env[@]}" QG_PLUGIN_UNDER_TEST="$home/example-build/QariExample.so" "$linux/qg-tests-example"

echo "== the new effect from the skeleton"
ls "$home/shader-dump" | grep -q "effect" || fail "the shader dump holds no effect program: $(ls "$home/shader-dump")"
env "${gl_env[@]}" FX_DEMO_CLOCK=1 "$linux/ffgl-crosscheck" --defaults-only \
  --plugin "$home/mylook/build/MyLook.so" --out "$work/mylook-run"

echo "== the example's DLL under Wine"
env "${gl_env[@]}" FX_DEMO_CLOCK=1 "$linux/ffgl-crosscheck" --defaults-only \
  --plugin "$home/example-build/QariExample.so" --out "$work/wine/crosscheck/linux"
cp "$win/ffgl-crosscheck.exe" "$home/example-build-windows/QariExample.dll" "$work/wine/"
export WINEPREFIX="$win/wineprefix" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
  GALLIUM_DRIVER=llvmpipe FX_DEMO_CLOCK=1
# One Xvfb for the run; the wineserver is stopped before it goes away.
xvfb-run -a -s "-screen 0 1280x720x24" sh -c '
  cd "$1" && wine ffgl-crosscheck.exe --defaults-only --plugin QariExample.dll \
    --out crosscheck/windows --reference crosscheck/linux
  rc=$?
  wineserver -k 2>/dev/null
  exit $rc' sh "$work/wine"
echo "package: the example and the skeleton's effect built from the packages, drawn on Linux and under Wine"
