#!/usr/bin/env bash
# The skeleton command of the installed package writes a new effect's folder
# that builds against the package unchanged and draws through the host.
#
#   skeleton-builds-and-draws.sh PREFIX CROSSCHECK WORK [CMAKE_ARGUMENT...]
# PREFIX: the installed package; CROSSCHECK: the ffgl-crosscheck program;
# further arguments go to the new effect's configure.
set -euo pipefail
prefix="$1"
crosscheck="$2"
work="$3"
shift 3

rm -rf "$work"
mkdir -p "$work"
"$prefix/bin/qarfx-new-effect" Scanlines "$work/Scanlines"
for file in CMakeLists.txt Scanlines.cpp ScanlinesShader.h; do
  [ -f "$work/Scanlines/$file" ] || { echo "FAIL: the skeleton wrote no $file" >&2; exit 1; }
done
# A second run into the same folder refuses rather than overwrite.
if "$prefix/bin/qarfx-new-effect" Scanlines "$work/Scanlines" 2>/dev/null; then
  echo "FAIL: the skeleton wrote over an effect's folder" >&2
  exit 1
fi
if "$prefix/bin/qarfx-new-effect" "3rd-try" "$work/bad" 2>/dev/null; then
  echo "FAIL: the skeleton took a name that is no C++ identifier" >&2
  exit 1
fi

cmake -S "$work/Scanlines" -B "$work/build" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release "$@" >"$work/configure.log" ||
  { cat "$work/configure.log"; exit 1; }
cmake --build "$work/build"
FX_DEMO_CLOCK=1 "$crosscheck" --defaults-only --plugin "$work/build/Scanlines.so" --out "$work/run"
grep -q "Scanlines" "$work/run/report.txt" || { echo "FAIL: the report does not name the effect" >&2; exit 1; }

# The export check after linking fails the build of an effect that leaks a
# symbol of its own.
cat >> "$work/Scanlines/Scanlines.cpp" <<'CPP'

extern "C" __attribute__((visibility("default"))) int leakedSymbol() { return 1; }
CPP
if cmake --build "$work/build" >"$work/leak.log" 2>&1; then
  echo "FAIL: an effect exporting leakedSymbol built" >&2
  exit 1
fi
grep -q "leakedSymbol;plugMain\] of its own" "$work/leak.log" ||
  { echo "FAIL: the failed build does not name the leaked symbol:" >&2; cat "$work/leak.log" >&2; exit 1; }
[ ! -e "$work/build/Scanlines.so" ] || { echo "FAIL: the library with the leaked symbol was left behind" >&2; exit 1; }
