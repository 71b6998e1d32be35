#pragma once

#include "shaders/DebrisPiecePass.h"

// Contact shadows of living pieces near the floor, one instanced draw into a
// strip as wide as the output and as tall as its bottom 8 %; drawn with
// "max" blending, so the darkest shadow of any piece wins. Each quad spans
// four sizes to either side of the piece, where its shadow has faded below
// a thousandth.
namespace shaders {

// Where a piece's floor shadow lies, shared with the reached tiles.
inline constexpr const char* kDebrisShadowSpan = R"GLSL(
// The left (side -1) or right (side 1) edge of a piece's floor shadow in
// output widths, with two pixels to spare.
float shadowEdge(PieceView v, float side)
{
    float reach = 4.0 * max(v.sz0, 1e-3) + 2.0 / outputSize.y;
    return (v.cp.x + side * reach) / aspect;
}

// A piece alive and less than 0.2 above the floor casts one.
bool castsShadow(vec4 S0, vec4 S1)
{
    return S1.x >= 0.001 && S0.y - 0.03 < 0.2;
}
)GLSL";

inline constexpr const char* kDebrisFloorShadowVSMain = R"GLSL(
flat out vec4 st0;
flat out vec4 st2;
flat out vec4 st3;

const vec2 kCorners[6] = vec2[6](vec2(0.0, 0.0), vec2(1.0, 0.0), vec2(1.0, 1.0),
                                 vec2(0.0, 0.0), vec2(1.0, 1.0), vec2(0.0, 1.0));

void main()
{
    int i = gl_InstanceID;
    st0 = texelFetch(s0Tex, ivec2(i, 0), 0);
    vec4 S1 = texelFetch(s1Tex, ivec2(i, 0), 0);
    st2 = texelFetch(s2Tex, ivec2(i, 0), 0);
    st3 = texelFetch(s3Tex, ivec2(i, 0), 0);
    PieceView v = viewOf(st0, st2, st3);
    vec2 corner = kCorners[gl_VertexID % 6];
    float x = shadowEdge(v, corner.x * 2.0 - 1.0);
    bool drawn = castsShadow(st0, S1) && !isnan(x) && !isinf(x);
    gl_Position = drawn ? vec4(x * 2.0 - 1.0, corner.y * 2.0 - 1.0, 0.0, 1.0) : vec4(0.0, 0.0, 0.0, 1.0);
}
)GLSL";

inline constexpr const char* kDebrisFloorShadowFSMain = R"GLSL(
flat in vec4 st0;
flat in vec4 st2;
flat in vec4 st3;

out vec4 fragColor;

void main()
{
    vec2 uv = gl_FragCoord.xy / outputSize;
    if (uv.y >= 0.08) {
        discard;
    }
    PieceView v = viewOf(st0, st2, st3);
    vec2 P = vec2(uv.x * aspect, uv.y);
    float hgt = st0.y - 0.03;
    vec2 sp = vec2(P.x - v.cp.x, (P.y - 0.03) * 5.0);
    fragColor = vec4(exp(-dot(sp, sp) / max(v.sz0 * v.sz0 * 2.0, 1e-6)) * exp(-max(hgt, 0.0) * 12.0) * 0.5);
}
)GLSL";

inline constexpr const char* kDebrisFloorShadowVSParts[] = {"#version 410 core\n", kDebrisPieceCommon,
                                                            kDebrisShadowSpan, kDebrisFloorShadowVSMain};
inline constexpr auto kDebrisFloorShadowVS =
    JoinTexts<JoinedSize(kDebrisFloorShadowVSParts)>(kDebrisFloorShadowVSParts);
inline constexpr const char* kDebrisFloorShadowFSParts[] = {"#version 410 core\n", kDebrisPieceCommon,
                                                            kDebrisFloorShadowFSMain};
inline constexpr auto kDebrisFloorShadowFS =
    JoinTexts<JoinedSize(kDebrisFloorShadowFSParts)>(kDebrisFloorShadowFSParts);

} // namespace shaders
