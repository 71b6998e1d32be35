#!/usr/bin/env bash
# Reads the PE headers of the Windows plugin and checks what a host and the
# Windows loader see: a 64-bit DLL that exports exactly plugMain and
# SetLogCallback, undecorated, and imports nothing but system DLLs (the MinGW
# runtime and GLEW must be linked in, or the DLL fails to load on a user's
# machine).
#
#   check-dll-interface.sh OBJDUMP DLL
set -euo pipefail
objdump="$1"
dll="$2"

dump="$("$objdump" -p "$dll")"
failed=0

if ! grep -q "file format pei-x86-64" <<<"$dump"; then
  echo "FAIL: $dll is not a 64-bit PE image" >&2
  failed=1
fi

# The export name table: lines "[   0] name" after its heading.
exports="$(awk '/\[Ordinal\/Name Pointer\] Table/ {inside = 1; next}
               inside && /^[[:space:]]*\[[[:space:]]*[0-9]+\]/ {sub(/^[[:space:]]*\[[[:space:]]*[0-9]+\][[:space:]]*/, ""); print; next}
               inside {inside = 0}' <<<"$dump" | sort)"
expected_exports="$(printf '%s\n' SetLogCallback plugMain | sort)"
if [ "$exports" != "$expected_exports" ]; then
  echo "FAIL: exports are not exactly plugMain and SetLogCallback:" >&2
  printf '  %s\n' ${exports:-<none>} >&2
  failed=1
fi

# System DLLs every Windows has; anything else would have to ship with us.
allowed="kernel32.dll user32.dll gdi32.dll opengl32.dll msvcrt.dll"
imports="$(sed -nE 's/^[[:space:]]*DLL Name:[[:space:]]*(.*)$/\1/p' <<<"$dump" | tr 'A-Z' 'a-z' | tr -d '\r' | sort -u)"
if [ -z "$imports" ]; then
  echo "FAIL: no import table found" >&2
  failed=1
fi
for name in $imports; do
  case " $allowed " in
    *" $name "*) ;;
    *) echo "FAIL: imports $name, which is not a Windows system DLL" >&2; failed=1 ;;
  esac
done
if ! grep -qx "opengl32.dll" <<<"$imports"; then
  echo "FAIL: does not import opengl32.dll" >&2
  failed=1
fi

if [ "$failed" = 0 ]; then
  echo "exports: $(echo $exports)"
  echo "imports: $(echo $imports)"
fi
exit "$failed"
