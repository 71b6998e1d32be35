#pragma once

#include "shaders/DebrisFloorShadowPass.h"
#include "shaders/DebrisPiecePass.h"

// The tiles of the output a piece can reach this frame, one instanced draw
// into a map with one texel per tile: the first 96 instances span the
// pieces' quads of the pieces pass, the next 96 their floor shadows' quads
// over the shadow strip, each one tile wider on every side, so every tile a
// quad touches has its centre inside and is marked.
namespace shaders {

inline constexpr const char* kDebrisReachedTilesVSMain = R"GLSL(
// Output pixels along a tile's side, the map's tiles, and the output rows
// the floor shadow strip covers.
uniform float tileSize;
uniform vec2 tileCount;
uniform float shadowRows;

void main()
{
    int i = gl_InstanceID % 96;
    bool shadow = gl_InstanceID >= 96;
    vec4 S0 = texelFetch(s0Tex, ivec2(i, 0), 0);
    vec4 S1 = texelFetch(s1Tex, ivec2(i, 0), 0);
    vec4 S2 = texelFetch(s2Tex, ivec2(i, 0), 0);
    vec4 S3 = texelFetch(s3Tex, ivec2(i, 0), 0);
    PieceView v = viewOf(S0, S2, S3);
    vec2 corner = kQuadCorners[gl_VertexID % 6];
    vec2 pixel;
    bool drawn;
    if (shadow) {
        float x = shadowEdge(v, corner.x);
        pixel = vec2(x * outputSize.x + corner.x * tileSize, corner.y > 0.0 ? shadowRows + tileSize : -tileSize);
        drawn = castsShadow(S0, S1) && !isnan(x) && !isinf(x);
    } else {
        // Two pixels and a tile of margin, in P units along either axis.
        vec2 pixelsPerP = vec2(outputSize.x / aspect, outputSize.y);
        float margin = 2.0 / outputSize.y + tileSize / min(pixelsPerP.x, pixelsPerP.y);
        pixel = pieceQuadCorner(v, S1.x, gl_VertexID, margin) * pixelsPerP;
        drawn = S1.x > 0.0 && !isnan(v.ext) && !isinf(v.ext);
    }
    gl_Position = drawn ? vec4(pixel / (tileCount * tileSize) * 2.0 - 1.0, 0.0, 1.0) : vec4(0.0, 0.0, 0.0, 1.0);
}
)GLSL";

inline constexpr const char* kDebrisReachedTilesFS = R"GLSL(#version 410 core
out vec4 reached;

void main()
{
    reached = vec4(1.0);
}
)GLSL";

inline constexpr const char* kDebrisReachedTilesVSParts[] = {"#version 410 core\n", kDebrisPieceCommon,
                                                             kDebrisPieceQuad, kDebrisShadowSpan,
                                                             kDebrisReachedTilesVSMain};
inline constexpr auto kDebrisReachedTilesVS =
    JoinTexts<JoinedSize(kDebrisReachedTilesVSParts)>(kDebrisReachedTilesVSParts);

} // namespace shaders
