# Sourced by scripts/test-threads.sh: where the ThreadSanitizer build lives,
# how it is configured, and the settings every program run from it gets.

qg_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
qg_tsan_build="${QG_TSAN_BUILD:-$qg_root/build-tsan}"

source "$qg_root/tests/sanitize/clang-build.sh"

# ThreadSanitizer on every object of the plugin, the host library and the
# host-interface tests.
qg_configure_tsan() {
  qg_configure_clang_build "$qg_tsan_build" -DQG_TSAN=ON
}

# A report stops the program with a failing status. llvmpipe draws on the
# calling thread and Mesa keeps no shader cache: Mesa's own worker threads
# synchronise through futexes ThreadSanitizer cannot see, so every access
# they would share with ours would read as a race.
export LP_NUM_THREADS=0 MESA_SHADER_CACHE_DISABLE=true
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$qg_root/tests/sanitize/tsan.supp"
