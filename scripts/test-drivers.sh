#!/usr/bin/env bash
# Runs the Linux suites in build/ on three Mesa drivers, each pinned to a
# GL 4.1 core context (the tests' environment sets the pin):
#   1. llvmpipe: every suite;
#   2. zink over lavapipe (GL on Vulkan, another compiler path): every suite
#      that draws;
#   3. softpipe (slow): the unit suites, the picture suites and the suites
#      whose results depend on how a driver filters, rasterises and rounds;
#   4. llvmpipe again with FX_POISON_TARGETS=1, every suite that draws: every
#      new render target starts as NaN or an invalid colour, so a pass that
#      reads a target before writing it shows.
# Every GL test binary checks at its start that GL_RENDERER names the driver
# asked for, and fails the run when Mesa fell back to another.
#
#   scripts/test-drivers.sh [llvmpipe|zink|softpipe|poisoned ...]
# With no argument all four runs, in that order. QG_TEST_JOBS sets how many
# suites run side by side (default: the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."

jobs="${QG_TEST_JOBS:-$(nproc)}"
lavapipe_icd=/usr/share/vulkan/icd.d/lvp_icd.x86_64.json
# Suites that draw with GL (the unit, layering and packaging tests do not).
drawing='^(gl|render|hostorders|example)\.'
# Pictures, and tests whose two ways of drawing agree within a driver's
# rounding only.
softpipe_suites='^unit\.|^render\.Settings/ReferencePicturesTest$|^gl\.(FramePipelineTest|DebrisInstancedLookTest|DebrisMaterialsDemoClipTest|DebrisPictureReadTest|SmoothingPass|MaskSmoothingPass|BothReads/InputSmoothingPass|PhysicsFlowTerms|MovingOnlyDrawTest|StoredByteValue|ChangeMapPass|ChangeMapPipeline|RevealHistoryPass)$'

run_suites() {
  local driver="$1"
  shift
  echo "== suites on $driver"
  local start=$SECONDS
  # A hang fails its suite instead of the whole run waiting.
  ctest --test-dir build -j"$jobs" --timeout 1200 --output-on-failure "$@"
  echo "== $driver: $((SECONDS - start)) s"
}

llvmpipe() {
  GALLIUM_DRIVER=llvmpipe run_suites llvmpipe
}

zink() {
  if [ ! -f "$lavapipe_icd" ]; then
    echo "no lavapipe Vulkan driver at $lavapipe_icd (Debian package mesa-vulkan-drivers)" >&2
    return 1
  fi
  # The Vulkan loader looks for a runtime folder and prints an error line
  # without one, which tests that count error lines would read.
  local runtime
  runtime="$(mktemp -d)"
  chmod 700 "$runtime"
  local status=0
  GALLIUM_DRIVER=zink VK_ICD_FILENAMES="$lavapipe_icd" XDG_RUNTIME_DIR="$runtime" \
    run_suites zink -R "$drawing" || status=$?
  rm -rf "$runtime"
  return $status
}

softpipe() {
  GALLIUM_DRIVER=softpipe run_suites softpipe -R "$softpipe_suites"
}

poisoned() {
  GALLIUM_DRIVER=llvmpipe FX_POISON_TARGETS=1 run_suites "llvmpipe with poisoned targets" -R "$drawing"
}

runs=("$@")
if [ ${#runs[@]} -eq 0 ]; then
  runs=(llvmpipe zink softpipe poisoned)
fi
failed=()
for run in "${runs[@]}"; do
  case "$run" in
    llvmpipe | zink | softpipe | poisoned) "$run" || failed+=("$run") ;;
    *)
      echo "unknown run '$run': llvmpipe, zink, softpipe or poisoned" >&2
      exit 2
      ;;
  esac
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "failed on: ${failed[*]}" >&2
  exit 1
fi
