#!/usr/bin/env bash
# Makes the pictures the README shows, from the built-in demo clip through
# build/ffgl-render and the built plugin: the two looks (docs/look-*.png) and
# the picture guide in parts (docs/guide-*.png). After a change to the look,
# run it with no arguments and commit what it writes; the docs tests check
# that the committed pictures are what it makes.
#
#   scripts/make-pictures.sh [options]
#     --out DIR     where the pictures go (default: docs)
#     --build DIR   the Linux build with ffgl-render and the plugin (default: build)
#     --report      also write guide-*.tsv: how much each knob's neighbouring
#                   tiles differ (ffgl-render --guide-report)
#
# Every picture is a pure function of the plugin, the clip and the settings
# below: the plugin's clock follows the host's time (FX_DEMO_CLOCK), and the
# pictures are drawn on Mesa's llvmpipe whatever driver the shell chose, so a
# second run writes the same pixels.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

out="$root/docs"
build="$root/build"
report=0
while [ $# -gt 0 ]; do
  case "$1" in
    --out) out="$2"; shift 2 ;;
    --build) build="$2"; shift 2 ;;
    --report) report=1; shift ;;
    *) echo "make-pictures.sh: unknown option '$1'" >&2; exit 2 ;;
  esac
done
render="$build/ffgl-render"
plugin="$build/QariGlimmet.so"
for f in "$render" "$plugin"; do
  [ -f "$f" ] || { echo "make-pictures.sh: missing $f (build first: cmake --build $build)" >&2; exit 1; }
done
mkdir -p "$out"
export FX_DEMO_CLOCK=1 GALLIUM_DRIVER=llvmpipe

# picture NAME ARGS...: one ffgl-render --guide run into $out/NAME.png.
picture() {
  local name="$1"
  shift
  local extra=()
  if [ "$report" = 1 ] && [[ "$name" == guide-* ]]; then
    extra=(--guide-report "$out/$name.tsv")
  fi
  "$render" --plugin "$plugin" --guide "$out/$name.png" "${extra[@]}" "$@" > /dev/null
}

# The dots at 1920x1080, where Dot Size is their pitch in pixels: the whole
# frame at a sixth of its size beside a 1:1 region around the face.
dots=(--size 1920x1080 --guide-panels both --guide-shrink 6 --guide-crop 800,260,320x180)
# The moving figure from its first step to just after it stops dead, at four
# moments of the run (frames 12, 40, 50 and 64 after 1.0 s, at 30 fps).
moving=(--size 640x360 --guide-shrink 2 --start 1.0 --frames 66 --guide-moments 12,40,50,64 --guide-columns 1)

pids=()
picture look-defaults --guide-as-set "${dots[@]}" --guide-crop 720,240,480x270 --guide-shrink 3 \
  --start 0 --frames 21 --guide-title "Qari Glimmet at its defaults: frame 20 of the demo clip at 1920x1080, and a 1:1 region" &
pids+=($!)
picture look-features --guide-as-set --size 1920x1080 --guide-panels both --guide-shrink 3 \
  --guide-crop 1110,280,480x270 --start 0 --frames 67 \
  --set Studio_3D=1 --set Scope=Person --set Motion_Mode=Motion --set Material=Sparks \
  --guide-title "Relief, motion reveal and Sparks debris: frame 66 of the demo clip at 1920x1080, and a 1:1 region" &
pids+=($!)
picture guide-dots "${dots[@]}" --start 0.5 --frames 4 \
  --guide-only Dot_Size,Gap,Glow,Hue,Tint,Mix,Render_Scale \
  --guide-values Hue=0,0.35,0.7 --guide-values "Render_Scale=Full,75%,50%" \
  --guide-title "The dots: one control moved, the others at their defaults. Frame 3 after 0.5 s at 1920x1080, left shrunk, right 1:1" &
pids+=($!)
picture guide-person "${dots[@]}" --start 0.5 --frames 8 --set Scope=Person \
  --guide-only Volume_3D,Studio_3D,Scope,Mask_Source,Luma_Key \
  --guide-with Scope,Mask_Source,Luma_Key:Studio_3D=1 --guide-with "Luma_Key:Mask_Source=Luma Key" \
  --guide-title "The person: Scope Person on every row. Frame 7 after 0.5 s at 1920x1080, left shrunk, right 1:1" &
pids+=($!)
picture guide-motion "${moving[@]}" \
  --guide-only Motion_Mode,Motion,Motion_Sens,Motion_Decay,Edge_Smooth,Inertia \
  --guide-with Motion,Motion_Sens,Motion_Decay:Motion_Mode=Motion --guide-with Edge_Smooth:Scope=Person \
  --guide-title "Motion: four moments of one run, from the first step (1.4 s) to just after a dead stop (3.1 s), at 640x360" &
pids+=($!)
# Debris a moment after the figure stops dead (2.73 s), at 1280x720: a 1:1
# region around the figure and the floor, where the pieces fly.
picture guide-debris --size 1280x720 --guide-panels crop --guide-crop 600,200,560x520 --start 1.6 --frames 35 \
  --guide-columns 4 --set Scope=Person \
  --guide-only Debris,Collide,Ground,Material --guide-with Debris,Collide,Ground:Material=Solid \
  --guide-title "Debris with Scope Person, 2.73 s, just after a dead stop: a 1:1 region of 1280x720" &
pids+=($!)
status=0
for pid in "${pids[@]}"; do
  wait "$pid" || status=1
done
[ "$status" = 0 ] || { echo "make-pictures.sh: a picture failed" >&2; exit 1; }
echo "wrote the pictures in $out"
