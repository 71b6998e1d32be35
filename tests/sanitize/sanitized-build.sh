# Sourced by scripts/test-sanitized.sh and scripts/fuzz.sh: where the
# sanitized build lives, how it is configured, and the sanitizer settings
# every program run from it gets.

qg_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
qg_sanitize_build="${QG_SANITIZE_BUILD:-$qg_root/build-sanitize}"

source "$qg_root/tests/sanitize/clang-build.sh"

# clang for libFuzzer; AddressSanitizer + UndefinedBehaviorSanitizer on every
# object.
qg_configure_sanitized() {
  qg_configure_clang_build "$qg_sanitize_build" -DQG_SANITIZE=ON -DQG_FUZZER=ON
}

# Leaks are reports too; a report stops the program with a failing status.
# alloc_dealloc_mismatch is off: Mesa's shader compiler (libLLVM-15) frees
# with free() what it allocated with operator new when it drops a compiled
# shader, and this runtime cannot suppress that check per library. Our own
# code's mismatched new/delete is a compile warning (-Wmismatched-new-delete).
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1:check_initialization_order=1:alloc_dealloc_mismatch=0"
export LSAN_OPTIONS="suppressions=$qg_root/tests/sanitize/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
# Mesa's shader disk cache writes new programs from a thread of its own, which
# may still run when the process exits; LeakSanitizer's exit scan then
# crashes on it ("Tracer caught signal 11") and fails a clean run.
export MESA_SHADER_CACHE_DISABLE=true
# llvmpipe rasterises on the calling thread: its worker threads, torn down
# with each context, also crashed that scan now and then.
export LP_NUM_THREADS=0
