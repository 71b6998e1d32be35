#pragma once

// Motion-reveal field at the smoothed input's resolution, in input-texture
// coordinates: r = soft fading trail, g = this frame's raw motion. A texel
// counts as moving only when enough of its 3x3 neighbourhood changed, so
// isolated noisy pixels never reveal anything.
namespace shaders {

inline constexpr const char* kRevealHistoryFS = R"GLSL(#version 410 core
in vec2 uv;
out vec4 fragColor;

uniform sampler2D curTex;
uniform sampler2D prevTex;
uniform sampler2D histTex;
uniform float thr;
uniform float decay;
uniform float warm;

const vec3 kLumaWeights = vec3(0.299, 0.587, 0.114);

// Every tap lies on a texel centre of a picture the size of the target, so
// an unfiltered read of the texel (held inside the picture, as the edge
// clamp would) gives what the filter gave, at a quarter of the loads.
ivec2 tap(int i, int j)
{
    return clamp(ivec2(gl_FragCoord.xy) + ivec2(i, j), ivec2(0), textureSize(curTex, 0) - 1);
}

float changed(ivec2 q)
{
    vec4 c = texelFetch(curTex, q, 0);
    vec4 pr = texelFetch(prevTex, q, 0);
    float d = max(abs(dot(c.rgb, kLumaWeights) - dot(pr.rgb, kLumaWeights)), abs(c.a - pr.a) * 0.8);
    return d >= thr ? 1.0 : 0.0;
}

void main()
{
    float n = 0.0;
    for (int j = -1; j <= 1; ++j) {
        for (int i = -1; i <= 1; ++i) {
            n += changed(tap(i, j));
        }
    }
    float raw = smoothstep(2.5, 5.0, n) * warm;

    float hb = 0.5 * texelFetch(histTex, tap(0, 0), 0).r
             + 0.125 * (texelFetch(histTex, tap(2, 0), 0).r
                      + texelFetch(histTex, tap(-2, 0), 0).r
                      + texelFetch(histTex, tap(0, 2), 0).r
                      + texelFetch(histTex, tap(0, -2), 0).r);
    float history = max(raw, hb * decay);

    fragColor = vec4(history, raw, 0.0, 1.0);
}
)GLSL";

}  // namespace shaders
