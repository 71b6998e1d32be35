#!/usr/bin/env bash
# Runs every test: the Linux suites (unit, GL on Mesa llvmpipe, renderer),
# the same suites again under AddressSanitizer, UndefinedBehaviorSanitizer and
# LeakSanitizer with a short fuzzer run of the host interface, the
# host-interface tests under ThreadSanitizer, then the
# Windows DLL's interface check and its run under Wine, then the README's
# "Writing an effect" as an author outside this tree runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build build
# One suite per test, two at a time (the machines have two cores).
ctest --test-dir build -j2 --output-on-failure
bash scripts/test-sanitized.sh
bash scripts/test-threads.sh
bash scripts/test-windows.sh
bash scripts/test-package.sh
