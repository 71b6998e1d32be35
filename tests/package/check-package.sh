#!/usr/bin/env bash
# Packages into a temporary folder, with the guide's parts from docs/, and
# checks the zip: its name carries VERSION, it holds its eight items in one
# folder, the texts say the version and what the install text must, the
# table has a row per parameter with what it does, and the guide's parts are
# PNG files.
#
#   check-package.sh SOURCE_DIR BUILD_DIR WINDOWS_DLL
set -euo pipefail
source_dir="$1"
build_dir="$2"
dll="$3"

if [ ! -f "$dll" ]; then
  echo "no Windows DLL at $dll: nothing to package (skipped)"
  exit 77
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

version="$(head -n 1 "$source_dir/VERSION")"
name="QariGlimmet-$version-win64"
bash "$source_dir/scripts/package-windows.sh" --out "$work/out" --build "$build_dir" --dll "$dll" \
  --pictures "$source_dir/docs"
zip="$work/out/$name.zip"
[ -f "$zip" ] || fail "no $zip; the folder holds: $(ls "$work/out")"

listed="$(unzip -Z1 "$zip" | grep -v '/$' | sort)"
parts="guide-dots.png guide-person.png guide-motion.png guide-debris.png"
expected="$(printf '%s\n' QariGlimmet.dll INSTALL.txt PARAMETERS.md VERSION.txt $parts |
  sed "s|^|$name/|" | sort)"
[ "$listed" = "$expected" ] || fail "the zip holds
$listed
instead of
$expected"

unzip -q "$zip" -d "$work/unzipped"
folder="$work/unzipped/$name"
cmp -s "$folder/QariGlimmet.dll" "$dll" || fail "the zip's DLL is not $dll"
grep -q "Qari Glimmet $version" "$folder/VERSION.txt" || fail "VERSION.txt does not say $version"
grep -q "Qari Glimmet $version for Windows (64-bit)" "$folder/INSTALL.txt" || fail "INSTALL.txt does not say $version"
grep -q "@VERSION@" "$folder/INSTALL.txt" && fail "INSTALL.txt keeps a placeholder"
for needed in "OpenGL 4.1" "64-bit" "no runtime DLLs" "msvcrt.dll" "FFGL plugin folder" "Unblock" \
  '"None"' '"Full Frame"' "Render Scale" "perf_on" "DebugView"; do
  grep -q "$needed" "$folder/INSTALL.txt" || fail "INSTALL.txt does not mention '$needed'"
done

# One row per parameter the plugin reports, under the header and its rule.
count="$("$build_dir/ffgl-render" --plugin "$build_dir/QariGlimmet.so" --list | sed -n 's/.*, \([0-9]*\) parameters.*/\1/p')"
rows="$(grep -c '^| ' "$folder/PARAMETERS.md")"
[ "$rows" = "$((count + 1))" ] || fail "PARAMETERS.md has $rows table lines for $count parameters"
grep -q '^| Dot Size | 3 to 40 | 9 | dot pitch' "$folder/PARAMETERS.md" ||
  fail "PARAMETERS.md lacks the Dot Size row with what it does"

for part in $parts; do
  [ "$(head -c 8 "$folder/$part" | od -An -t x1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || fail "$part is not a PNG"
done
echo "ok: $zip"
