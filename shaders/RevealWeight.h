#pragma once

// The effect's weight by the motion reveal at a texel whose trail is
// `trail`: one text for the effect program, the moving-pixel mark, the still
// composite and the reveal history's moving map, so all decide "moving"
// (a weight above 0) by the same lines.
namespace shaders {

inline constexpr const char* kRevealWeightText = R"GLSL(
float fxRevealWeight(float trail) { return smoothstep(0.02, 0.5, trail); }
)GLSL";

}  // namespace shaders
