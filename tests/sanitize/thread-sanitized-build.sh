# Sourced by scripts/test-threads.sh: where the ThreadSanitizer build lives,
# how it is configured, and the settings every program run from it gets.

qg_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
qg_tsan_build="${QG_TSAN_BUILD:-$qg_root/build-tsan}"

# clang with ThreadSanitizer on every object of the plugin, the host library
# and the host-interface tests; -O1 with line tables, as the other sanitized
# build.
qg_configure_tsan() {
  if [ ! -f "$qg_tsan_build/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S "$qg_root" -B "$qg_tsan_build" -G Ninja \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
      -DQG_TSAN=ON -DQG_BUILD_BENCH=OFF
  fi
}

# A report stops the program with a failing status. llvmpipe draws on the
# calling thread and Mesa keeps no shader cache: Mesa's own worker threads
# synchronise through futexes ThreadSanitizer cannot see, so every access
# they would share with ours would read as a race.
export LP_NUM_THREADS=0 MESA_SHADER_CACHE_DISABLE=true
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$qg_root/tests/sanitize/tsan.supp"
