# Sourced by scripts/test-sanitized.sh and scripts/fuzz.sh: where the
# sanitized build lives, how it is configured, and the sanitizer settings
# every program run from it gets.

qg_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
qg_sanitize_build="${QG_SANITIZE_BUILD:-$qg_root/build-sanitize}"

# clang for libFuzzer; AddressSanitizer + UndefinedBehaviorSanitizer on every
# object; no benchmarks (speed is measured in the release build). -O1 with
# line tables only: reports still name file and line, and the build takes
# far less time than a full debug-info one.
qg_configure_sanitized() {
  if [ ! -f "$qg_sanitize_build/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S "$qg_root" -B "$qg_sanitize_build" -G Ninja \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
      -DQG_SANITIZE=ON -DQG_FUZZER=ON -DQG_BUILD_BENCH=OFF
  fi
}

# Leaks are reports too; a report stops the program with a failing status.
# alloc_dealloc_mismatch is off: Mesa's shader compiler (libLLVM-15) frees
# with free() what it allocated with operator new when it drops a compiled
# shader, and this runtime cannot suppress that check per library. Our own
# code's mismatched new/delete is a compile warning (-Wmismatched-new-delete).
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1:check_initialization_order=1:alloc_dealloc_mismatch=0"
export LSAN_OPTIONS="suppressions=$qg_root/tests/sanitize/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
