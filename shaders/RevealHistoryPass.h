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
uniform vec2 texel;
uniform float thr;
uniform float decay;
uniform float warm;

const vec3 kLumaWeights = vec3(0.299, 0.587, 0.114);

float changed(vec2 q)
{
    vec4 c = texture(curTex, q);
    vec4 pr = texture(prevTex, q);
    float d = max(abs(dot(c.rgb, kLumaWeights) - dot(pr.rgb, kLumaWeights)), abs(c.a - pr.a) * 0.8);
    return d >= thr ? 1.0 : 0.0;
}

void main()
{
    float n = 0.0;
    for (int j = -1; j <= 1; ++j) {
        for (int i = -1; i <= 1; ++i) {
            n += changed(uv + vec2(float(i), float(j)) * texel);
        }
    }
    float raw = smoothstep(2.5, 5.0, n) * warm;

    float hb = 0.5 * texture(histTex, uv).r
             + 0.125 * (texture(histTex, uv + vec2(2.0 * texel.x, 0.0)).r
                      + texture(histTex, uv - vec2(2.0 * texel.x, 0.0)).r
                      + texture(histTex, uv + vec2(0.0, 2.0 * texel.y)).r
                      + texture(histTex, uv - vec2(0.0, 2.0 * texel.y)).r);
    float history = max(raw, hb * decay);

    fragColor = vec4(history, raw, 0.0, 1.0);
}
)GLSL";

}  // namespace shaders
