# Sourced by the sanitized builds' settings: configures a clang build once.
# -O1 with line tables only: reports still name file and line, and the build
# takes far less time than a full debug-info one. No benchmarks: speed is
# measured in the release build.
#
#   qg_configure_clang_build FOLDER [CMAKE OPTION...]

qg_configure_clang_build() {
  local folder="$1"
  shift
  if [ ! -f "$folder/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S "$qg_root" -B "$folder" -G Ninja \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
      -DQG_BUILD_BENCH=OFF "$@"
  fi
}
