#pragma once

#include "shaders/JoinedText.h"
#include "shaders/RevealWeight.h"

// Motion-reveal field at the smoothed input's resolution, in input-texture
// coordinates: r = soft fading trail, g = this frame's raw motion. A texel
// counts as moving only when enough of its 3x3 neighbourhood changed, so
// isolated noisy pixels never reveal anything. Which texels changed comes
// from the change map the input smoothing wrote this frame (1 or 0).
//
// On frames the moving-only draw reads it, a variant also writes the moving
// map (attachment 1, one byte a texel): 1 where the trail it stores weighs
// the effect in at all, fxRevealWeight(trail) > 0, the test the moving-pixel
// mark and the still composite make.
namespace shaders {

inline constexpr const char* kRevealHistoryBody = R"GLSL(
in vec2 uv;
#ifdef MOVING_MAP
layout(location = 0) out vec4 fragColor;
layout(location = 1) out float movingMap;
#else
out vec4 fragColor;
#endif

uniform sampler2D changeMap;
uniform sampler2D histTex;
uniform float decay;
uniform float warm;

// Every tap lies on a texel centre of a picture the size of the target, so
// an unfiltered read of the texel (held inside the picture, as the edge
// clamp would) gives what the filter gave, at a quarter of the loads.
ivec2 tap(int i, int j)
{
    return clamp(ivec2(gl_FragCoord.xy) + ivec2(i, j), ivec2(0), textureSize(histTex, 0) - 1);
}

void main()
{
    // The 3x3 window as four 2x2 gathers from the corner below and left of
    // the texel's centre: a corner lies half a texel from every centre, so
    // no rounding of the coordinate moves a block, and the edge clamp puts
    // each position outside the map on the nearest edge texel, as a clamped
    // fetch would.
    vec2 corner = (gl_FragCoord.xy - 0.5) / vec2(textureSize(changeMap, 0));
    vec4 below = textureGatherOffset(changeMap, corner, ivec2(0, 0));
    vec4 right = textureGatherOffset(changeMap, corner, ivec2(1, 0));
    vec4 above = textureGatherOffset(changeMap, corner, ivec2(0, 1));
    vec4 aboveRight = textureGatherOffset(changeMap, corner, ivec2(1, 1));
    // A gather returns (left, top), (right, top), (right, bottom), (left, bottom).
    float n = below.x + below.y + below.z + below.w + right.y + right.z + above.x + above.y + aboveRight.y;
    float raw = smoothstep(2.5, 5.0, n) * warm;

    float hb = 0.5 * texelFetch(histTex, tap(0, 0), 0).r
             + 0.125 * (texelFetch(histTex, tap(2, 0), 0).r
                      + texelFetch(histTex, tap(-2, 0), 0).r
                      + texelFetch(histTex, tap(0, 2), 0).r
                      + texelFetch(histTex, tap(0, -2), 0).r);
    float history = max(raw, hb * decay);

    fragColor = vec4(history, raw, 0.0, 1.0);
#ifdef MOVING_MAP
    movingMap = fxRevealWeight(history) > 0.0 ? 1.0 : 0.0;
#endif
}
)GLSL";

inline constexpr const char* kRevealHistoryParts[] = {"#version 410 core\n", kRevealHistoryBody};
inline constexpr auto kRevealHistoryJoined = JoinTexts<JoinedSize(kRevealHistoryParts)>(kRevealHistoryParts);
inline constexpr const char* kRevealHistoryFS = kRevealHistoryJoined.text;

inline constexpr const char* kRevealHistoryWithMovingMapParts[] = {"#version 410 core\n#define MOVING_MAP 1\n",
                                                                   kRevealWeightText, kRevealHistoryBody};
inline constexpr auto kRevealHistoryWithMovingMapJoined =
    JoinTexts<JoinedSize(kRevealHistoryWithMovingMapParts)>(kRevealHistoryWithMovingMapParts);
inline constexpr const char* kRevealHistoryWithMovingMapFS = kRevealHistoryWithMovingMapJoined.text;

}  // namespace shaders
