#!/usr/bin/env bash
# Fuzzes the host interface: qg-fuzz-plugmain (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer, LeakSanitizer) plays its inputs as sequences of
# plugMain calls for SECONDS (default 60). Builds the fuzzer in build-sanitize
# first when needed. Exits non-zero on any finding; the input that caused it
# is kept in build-sanitize/fuzz-findings/.
#
#   scripts/fuzz.sh [SECONDS]
# The seeds in tests/fuzz/corpus are copied to a temporary folder, so the run
# never writes into the repository.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/tests/sanitize/sanitized-build.sh"
seconds="${1:-60}"

qg_configure_sanitized
cmake --build "$qg_sanitize_build" -j2 --target qg-fuzz-plugmain

corpus="$(mktemp -d)"
trap 'rm -rf "$corpus"' EXIT
cp "$root"/tests/fuzz/corpus/* "$corpus"/
findings="$qg_sanitize_build/fuzz-findings"
mkdir -p "$findings"

export MESA_GL_VERSION_OVERRIDE=4.1 MESA_GLSL_VERSION_OVERRIDE=410 LIBGL_ALWAYS_SOFTWARE=1 EGL_PLATFORM=surfaceless
echo "== fuzzing plugMain for ${seconds} s"
# 512 bytes hold the longest call sequence an input plays. A slow input (a
# frame on a software driver) is not a finding; one that takes a minute is.
"$qg_sanitize_build/qg-fuzz-plugmain" \
  -max_total_time="$seconds" -max_len=512 -timeout=60 -rss_limit_mb=4096 -print_final_stats=1 \
  -artifact_prefix="$findings/" "$corpus"
