#pragma once

// Debris atlas: each piece owns a 32 x 32 tile (12 columns, 8 rows). The tile
// of a piece born this frame receives the square of the captured picture
// around its birth point; every other texel is carried over exactly.
namespace shaders {

inline constexpr const char* kDebrisAtlasFS = R"GLSL(#version 410 core
in vec2 uv;
out vec4 fragColor;

uniform sampler2D fxTex;
uniform sampler2D prevAtlas;
uniform sampler2D s0Tex;
uniform sampler2D s2Tex;
uniform float aspect;

void main()
{
    ivec2 tile = clamp(ivec2(floor(uv * vec2(12.0, 8.0))), ivec2(0), ivec2(11, 7));
    int i = tile.y * 12 + tile.x;
    vec4 S2 = texelFetch(s2Tex, ivec2(i, 0), 0);
    if (S2.z < 0.5) {
        // A fetch, not a filtered read, so old tiles stay bit for bit.
        fragColor = texelFetch(prevAtlas, ivec2(gl_FragCoord.xy), 0);
        return;
    }
    vec2 loc = fract(uv * vec2(12.0, 8.0)) * 2.0 - 1.0;
    vec2 c = texelFetch(s0Tex, ivec2(i, 0), 0).xy;
    fragColor = texture(fxTex, c + loc * S2.x * vec2(1.0 / aspect, 1.0));
}
)GLSL";

}  // namespace shaders
