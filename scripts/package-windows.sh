#!/usr/bin/env bash
# Makes what a performer downloads: out/QariGlimmet-<version>-win64.zip with
# the DLL, the install text, the parameter table, the version and the
# picture guide, the last two made from the plugin itself by build/ffgl-render.
#
#   scripts/package-windows.sh [options]
#     --out DIR          where the zip goes (default: out)
#     --build DIR        the Linux build with ffgl-render (default: build)
#     --dll FILE         the Windows DLL (default: build-windows/QariGlimmet.dll)
#     --guide-only LIST  only these knobs on the guide (a quick check)
#     --guide-frames N   frames each guide tile runs (default 12)
#     --refresh-docs     also copy the guide to docs/picture-guide.png
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

out="$root/out"
build="$root/build"
dll="$root/build-windows/QariGlimmet.dll"
guide_only=""
guide_frames=12
refresh_docs=0
while [ $# -gt 0 ]; do
  case "$1" in
    --out) out="$2"; shift 2 ;;
    --build) build="$2"; shift 2 ;;
    --dll) dll="$2"; shift 2 ;;
    --guide-only) guide_only="$2"; shift 2 ;;
    --guide-frames) guide_frames="$2"; shift 2 ;;
    --refresh-docs) refresh_docs=1; shift ;;
    *) echo "package-windows.sh: unknown option '$1'" >&2; exit 2 ;;
  esac
done

version="$(head -n 1 "$root/VERSION")"
if ! [[ "$version" =~ ^[0-9]+\.[0-9]+$ ]]; then
  echo "package-windows.sh: VERSION must hold major.minor, it holds '$version'" >&2
  exit 1
fi
render="$build/ffgl-render"
plugin="$build/QariGlimmet.so"
for f in "$render" "$plugin" "$dll"; do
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
  printf 'Ranges and defaults as the plugin reports them to the host.\n\n'
  "$render" --plugin "$plugin" --list-markdown
} > "$folder/PARAMETERS.md"

# The guide: knobs that do nothing alone are shown with what brings them in.
guide_args=(--plugin "$plugin" --guide "$folder/picture-guide.png"
  --size 320x180 --fps 15 --start 3.9 --frames "$guide_frames"
  --guide-with "Motion,Motion_Sens,Motion_Decay:Motion_Mode=Motion"
  --guide-with "Volume_3D:Studio_3D=1"
  --guide-with "Debris,Collide,Ground:Material=Sparks"
  --guide-with "Luma_Key:Mask_Source=Luma Key")
if [ -n "$guide_only" ]; then
  guide_args+=(--guide-only "$guide_only")
fi
"$render" "${guide_args[@]}" > /dev/null

# Windows line ends for the texts people open in Notepad.
for text in INSTALL.txt VERSION.txt PARAMETERS.md; do
  sed -i 's/\r\?$/\r/' "$folder/$text"
done

mkdir -p "$out"
(cd "$stage" && zip -q -X -r "$name.zip" "$name")
mv -f "$stage/$name.zip" "$out/$name.zip"
echo "wrote $out/$name.zip"
if [ "$refresh_docs" = 1 ]; then
  mkdir -p "$root/docs"
  cp "$folder/picture-guide.png" "$root/docs/picture-guide.png"
  echo "wrote $root/docs/picture-guide.png"
fi
