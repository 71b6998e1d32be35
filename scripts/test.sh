#!/usr/bin/env bash
# Runs every test suite against the builds made by scripts/setup.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build build
ctest --test-dir build --output-on-failure
