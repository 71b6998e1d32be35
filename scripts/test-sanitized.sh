#!/usr/bin/env bash
# Runs the whole test suite again in the sanitized build (build-sanitize:
# clang, AddressSanitizer + UndefinedBehaviorSanitizer, LeakSanitizer on),
# then the short fuzzer run of the host interface. Any sanitizer report fails.
#
#   scripts/test-sanitized.sh [--configure-only]
# QG_SANITIZE_BUILD chooses the build folder; QG_FUZZ_SECONDS the length of
# the fuzzer run (default 60).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/tests/sanitize/sanitized-build.sh"

qg_configure_sanitized
if [ "${1:-}" = "--configure-only" ]; then
  exit 0
fi
cmake --build "$qg_sanitize_build" -j2
ctest --test-dir "$qg_sanitize_build" -j2 --output-on-failure
bash "$root/scripts/fuzz.sh" "${QG_FUZZ_SECONDS:-60}"
