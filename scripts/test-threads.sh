#!/usr/bin/env bash
# Runs the host-interface tests in a ThreadSanitizer build (build-tsan:
# clang, -fsanitize=thread): the dispatcher's unit tests, and the real hosts'
# call orders against the plugin library, among them a UI thread querying and
# an audio thread sending the tempo while the render thread makes, draws and
# deletes instances, and two render threads making the first instances at
# once. Any report fails.
#
#   scripts/test-threads.sh
# QG_TSAN_BUILD chooses the build folder.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/tests/sanitize/thread-sanitized-build.sh"

qg_configure_tsan
cmake --build "$qg_tsan_build" -j2 --target QariGlimmet qg-tests-dispatcher qg-tests-hostorders
ctest --test-dir "$qg_tsan_build" -j2 --output-on-failure -R '^(threads\.|hostorders\.)'
