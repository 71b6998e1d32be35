#!/usr/bin/env bash
# Makes what a performer downloads: out/QariGlimmet-<version>-win64.zip with
# the DLL, the install text, the control table, the version and the picture
# guide's four parts, the table and the guide made from the plugin itself
# (build/qg-controls, scripts/make-pictures.sh).
#
#   scripts/package-windows.sh [options]
#     --out DIR          where the zip goes (default: out)
#     --build DIR        the Linux build with ffgl-render (default: build)
#     --dll FILE         the Windows DLL (default: build-windows/QariGlimmet.dll)
#     --pictures DIR     take the guide's parts from DIR (docs/ holds them)
#                        instead of making them afresh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

out="$root/out"
build="$root/build"
dll="$root/build-windows/QariGlimmet.dll"
pictures=""
while [ $# -gt 0 ]; do
  case "$1" in
    --out) out="$2"; shift 2 ;;
    --build) build="$2"; shift 2 ;;
    --dll) dll="$2"; shift 2 ;;
    --pictures) pictures="$2"; shift 2 ;;
    *) echo "package-windows.sh: unknown option '$1'" >&2; exit 2 ;;
  esac
done

version="$(head -n 1 "$root/VERSION")"
if ! [[ "$version" =~ ^[0-9]+\.[0-9]+$ ]]; then
  echo "package-windows.sh: VERSION must hold major.minor, it holds '$version'" >&2
  exit 1
fi
controls="$build/qg-controls"
for f in "$build/ffgl-render" "$build/QariGlimmet.so" "$controls" "$dll"; do
  [ -f "$f" ] || { echo "package-windows.sh: missing $f (run scripts/setup.sh)" >&2; exit 1; }
done

# A 64-bit Windows image: "MZ", then at the offset in bytes 60..63 "PE\0\0"
# and the x86-64 machine 0x8664.
pe_offset=$(od -An -t u4 -j 60 -N 4 "$dll" | tr -d ' ')
if [ "$(head -c 2 "$dll")" != "MZ" ] ||
   [ "$(od -An -t x1 -j "$pe_offset" -N 6 "$dll" | tr -d ' \n')" != "504500006486" ]; then
  echo "package-windows.sh: $dll is not a 64-bit Windows DLL" >&2
  exit 1
fi

name="QariGlimmet-$version-win64"
stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
folder="$stage/$name"
mkdir -p "$folder"

cp "$dll" "$folder/QariGlimmet.dll"
sed "s/@VERSION@/$version/g" "$root/packaging/INSTALL.txt.in" > "$folder/INSTALL.txt"
printf 'Qari Glimmet %s\n' "$version" > "$folder/VERSION.txt"
{
  printf '# Qari Glimmet %s: parameters\n\n' "$version"
  printf 'Every control with its range or options, its default and what it does;\n'
  printf 'the pictures guide-*.png show each one doing it.\n\n'
  "$controls" markdown
} > "$folder/PARAMETERS.md"

if [ -z "$pictures" ]; then
  pictures="$stage/pictures"
  bash "$root/scripts/make-pictures.sh" --out "$pictures" --build "$build" 2> /dev/null
fi
for part in dots person motion debris; do
  cp "$pictures/guide-$part.png" "$folder/guide-$part.png"
done

# Windows line ends for the texts people open in Notepad.
for text in INSTALL.txt VERSION.txt PARAMETERS.md; do
  sed -i 's/\r\?$/\r/' "$folder/$text"
done

mkdir -p "$out"
(cd "$stage" && zip -q -X -r "$name.zip" "$name")
mv -f "$stage/$name.zip" "$out/$name.zip"
echo "wrote $out/$name.zip"
