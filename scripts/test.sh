#!/usr/bin/env bash
# Runs every test: the Linux suites (unit, GL, renderer) on Mesa llvmpipe,
# zink over lavapipe and softpipe and once more with poisoned render targets,
# the same suites again under AddressSanitizer, UndefinedBehaviorSanitizer and
# LeakSanitizer with a short fuzzer run of the host interface, the
# host-interface tests under ThreadSanitizer, then the
# Windows DLL's interface check and its run under Wine, then the README's
# "Writing an effect" as an author outside this tree runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build build
bash scripts/test-drivers.sh
bash scripts/test-sanitized.sh
bash scripts/test-threads.sh
bash scripts/test-windows.sh
bash scripts/test-package.sh
