#!/usr/bin/env bash
# Writes what the README shows from the build, after a change to the
# controls or the look: the control table (build/qg-controls markdown, from
# the notes beside the parameters in code) into README.md between its
# BEGIN/END lines, and the pictures in docs/ (scripts/make-pictures.sh).
# Commit what it changes; the docs tests hold the README and docs/ to it.
#
#   scripts/refresh-docs.sh [--build DIR]   (default: build)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build"
if [ "${1:-}" = "--build" ]; then
  build="$2"
fi
[ -x "$build/qg-controls" ] || { echo "refresh-docs.sh: missing $build/qg-controls (cmake --build $build)" >&2; exit 1; }

table="$(mktemp)"
trap 'rm -f "$table" "$table.readme"' EXIT
"$build/qg-controls" markdown "$table"
awk -v table="$table" '
  /^<!-- BEGIN qg-controls markdown -->$/ { print; while ((getline line < table) > 0) print line; skip = 1; next }
  /^<!-- END qg-controls markdown -->$/ { skip = 0 }
  !skip { print }
' "$root/README.md" > "$table.readme"
grep -q '^<!-- END qg-controls markdown -->$' "$table.readme" ||
  { echo "refresh-docs.sh: README.md lacks the BEGIN/END lines of the control table" >&2; exit 1; }
cp "$table.readme" "$root/README.md"
echo "wrote the control table in $root/README.md"
bash "$root/scripts/make-pictures.sh" --build "$build"
