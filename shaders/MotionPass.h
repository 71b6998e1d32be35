/*
 * Detects motion by comparing each field texel's averaged luma with the value the previous frame
 * left in blue, then feeds the result into a trail that diffuses as it decays. The output is the
 * next frame's prevTex, so channel order is part of the contract. With warm at 0 no raw motion is
 * reported, yet luma is still stored for the next comparison.
 */
#pragma once

// Motion field on the mask field's grid: r = spreading, fading history,
// g = this frame's raw motion, b = this frame's luma for the next comparison.
namespace shaders {

// At sens 0.5 thr is 0.076, so luma changes below that count as nothing and those from 0.21 up as
// full motion. The max lets new motion show at once, while older history keeps half its own value
// plus an eighth of each neighbour's, times decay.
inline constexpr const char* kMotionFS = R"GLSL(#version 410 core
in vec2 uv;
out vec4 fragColor;

uniform sampler2D inputTexture;
uniform sampler2D prevTex;
uniform vec2 maxUV;
uniform vec2 fieldTexel;
uniform float sens;
uniform float decay;
uniform float warm;

const vec3 kLumaWeights = vec3(0.299, 0.587, 0.114);

float lumaAt(vec2 p)
{
    // Luma of the premultiplied colour as sampled: transparent areas read dark.
    return dot(texture(inputTexture, clamp(p, 0.0, 1.0) * maxUV).rgb, kLumaWeights);
}

void main()
{
    vec2 o = fieldTexel * 0.25;
    float lc = 0.25 * (lumaAt(uv + vec2(-o.x, -o.y)) + lumaAt(uv + vec2(o.x, -o.y))
                     + lumaAt(uv + vec2(-o.x, o.y)) + lumaAt(uv + vec2(o.x, o.y)));
    vec4 p = texture(prevTex, uv);

    // Out-of-range sensitivities would turn the smoothstep edges around.
    float thr = mix(0.14, 0.012, clamp(sens, 0.0, 1.0));
    float raw = smoothstep(thr, thr * 2.5 + 0.02, abs(lc - p.b)) * warm;

    // The direct neighbours make moving limbs read as solid regions.
    float nb = 0.25 * (texture(prevTex, uv + vec2(fieldTexel.x, 0.0)).r
                     + texture(prevTex, uv - vec2(fieldTexel.x, 0.0)).r
                     + texture(prevTex, uv + vec2(0.0, fieldTexel.y)).r
                     + texture(prevTex, uv - vec2(0.0, fieldTexel.y)).r);
    float history = max(raw, mix(p.r, nb, 0.5) * decay);

    fragColor = vec4(history, raw, lc, 1.0);
}
)GLSL";

}  // namespace shaders
