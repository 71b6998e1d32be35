#pragma once

#include "shaders/DebrisPiecePass.h"

// The tiles of the output a piece can reach this frame, one instanced draw of
// all 96 into a map with one texel per tile: each piece spans its quad of the
// pieces pass, one tile wider on every side, so every tile the quad touches
// has its centre inside and is marked.
namespace shaders {

inline constexpr const char* kDebrisReachedTilesVSMain = R"GLSL(
// Output pixels along a tile's side, and the map's tiles.
uniform float tileSize;
uniform vec2 tileCount;

void main()
{
    int i = gl_InstanceID;
    vec4 S0 = texelFetch(s0Tex, ivec2(i, 0), 0);
    vec4 S1 = texelFetch(s1Tex, ivec2(i, 0), 0);
    vec4 S2 = texelFetch(s2Tex, ivec2(i, 0), 0);
    vec4 S3 = texelFetch(s3Tex, ivec2(i, 0), 0);
    PieceView v = viewOf(S0, S2, S3);
    // Two pixels and a tile of margin, in P units along either axis.
    vec2 pixelsPerP = vec2(outputSize.x / aspect, outputSize.y);
    float margin = 2.0 / outputSize.y + tileSize / min(pixelsPerP.x, pixelsPerP.y);
    vec2 pixel = pieceQuadCorner(v, S1.x, gl_VertexID, margin) * pixelsPerP;
    bool drawn = S1.x > 0.0 && !isnan(v.ext) && !isinf(v.ext);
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
                                                             kDebrisPieceQuad, kDebrisReachedTilesVSMain};
inline constexpr auto kDebrisReachedTilesVS =
    JoinTexts<JoinedSize(kDebrisReachedTilesVSParts)>(kDebrisReachedTilesVSParts);

} // namespace shaders
