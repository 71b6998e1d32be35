#!/usr/bin/env bash
# Builds a static GLEW for the Windows DLL with the MinGW-w64 compiler, from
# Debian's own "glew" source package.
#
#   scripts/build-mingw-glew.sh [OUTPUT_DIR]      (default: build-windows/glew)
#
# Leaves OUTPUT_DIR/include/GL/*.h and OUTPUT_DIR/lib/libglew32.a. A second run
# with the result in place does nothing.
#
# apt runs with a private configuration inside OUTPUT_DIR: its own source list
# (deb-src copies of the machine's enabled entries), its own package lists and
# its own cache. The machine's apt sources, lists and caches are never touched.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/build-windows/glew}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"

lib="$out/lib/libglew32.a"
stamp="$out/.complete"
if [ -f "$stamp" ] && [ -f "$lib" ] && [ -f "$out/include/GL/glew.h" ]; then
  exit 0
fi

cc=x86_64-w64-mingw32-gcc-posix
ar=x86_64-w64-mingw32-gcc-ar-posix
command -v "$cc" >/dev/null || { echo "build-mingw-glew: $cc not found (package g++-mingw-w64-x86-64)" >&2; exit 1; }

work="$out/work"
apt_dir="$work/apt"
rm -rf "$work"
mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$work/download"

# Every enabled deb822 entry of the machine, turned into a source entry.
shopt -s nullglob
for f in /etc/apt/sources.list.d/*.sources; do
  sed -E 's/^Types:.*/Types: deb-src/' "$f" > "$apt_dir/sources.list.d/$(basename "$f")"
done
# One-line entries, from the main file and the .list files.
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$f" ] || continue
  sed -nE 's/^[[:space:]]*deb([[:space:]]+)/deb-src\1/p' "$f" >> "$apt_dir/sources.list"
done
shopt -u nullglob
touch "$apt_dir/sources.list"

apt_opts=(
  -o "Dir::Etc::sourcelist=$apt_dir/sources.list"
  -o "Dir::Etc::sourceparts=$apt_dir/sources.list.d"
  -o "Dir::State::Lists=$apt_dir/lists"
  -o "Dir::Cache=$apt_dir/cache"
)
# The private folders belong to whoever runs this; apt's download user could
# not write to them.
[ "$(id -u)" = 0 ] && apt_opts+=(-o "APT::Sandbox::User=root")

# A source that offers no source index fails the update but does not matter as
# long as glew itself is found below.
apt-get "${apt_opts[@]}" -q update || echo "build-mingw-glew: some source indexes could not be fetched; trying anyway" >&2
(cd "$work/download" && apt-get "${apt_opts[@]}" -q source --download-only glew)

dsc=$(ls "$work/download"/glew_*.dsc | head -n 1)
[ -n "$dsc" ] || { echo "build-mingw-glew: no glew source package downloaded" >&2; exit 1; }
dpkg-source --no-check -x "$dsc" "$work/glew" >/dev/null

src="$work/glew/src/glew.c"
[ -f "$src" ] || { echo "build-mingw-glew: $src missing from the source package" >&2; exit 1; }

rm -rf "$out/include" "$out/lib"
mkdir -p "$out/include/GL" "$out/lib"
cp "$work/glew/include/GL/"*.h "$out/include/GL/"
"$cc" -O2 -DGLEW_STATIC -DGLEW_NO_GLU -I"$out/include" -c "$src" -o "$work/glew.o"
"$ar" rcs "$lib" "$work/glew.o"

cp "$work/glew/debian/copyright" "$out/COPYRIGHT" 2>/dev/null || true
echo "$(basename "$dsc")" > "$stamp"
rm -rf "$work"
echo "build-mingw-glew: $lib"
