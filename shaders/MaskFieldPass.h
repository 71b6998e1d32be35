#pragma once

// Builds one mask field texel from a 2x2 sampling of the input at a quarter
// texel from its centre: r = mask share, a = premultiplied luma. The per-tap
// rule matches the prelude's maskAt so field and full-resolution mask agree.
// The whole-frame mask (mode 2) is 1 everywhere and blurs to 1 exactly, so
// this pass writes its two blurs (g, b) as well and plain copies stand in for
// the blur runs; in the other modes g and b are left to the blur.
namespace shaders {

inline constexpr const char* kMaskFieldFS = R"GLSL(#version 410 core
in vec2 uv;
out vec4 fragColor;

uniform sampler2D inputTexture;
uniform vec2 maxUV;
uniform vec2 fieldTexel;
uniform float maskMode;
uniform float lumaKey;

const vec3 kLumaWeights = vec3(0.299, 0.587, 0.114);

void main()
{
    vec2 o = fieldTexel * 0.25;
    int mode = int(maskMode + 0.5);
    vec2 taps[4] = vec2[4](vec2(-o.x, -o.y), vec2(o.x, -o.y), vec2(-o.x, o.y), vec2(o.x, o.y));

    float m = 0.0;
    float l = 0.0;
    for (int i = 0; i < 4; ++i) {
        vec4 c = texture(inputTexture, clamp(uv + taps[i], 0.0, 1.0) * maxUV);
        vec3 s = c.a > 1e-4 ? c.rgb / c.a : vec3(0.0);
        float y = dot(s, kLumaWeights);
        float tapMask = c.a;
        if (mode == 1) {
            // Nearly transparent pixels never pass the key, whatever their colour.
            tapMask = smoothstep(lumaKey - 0.04, lumaKey + 0.04, y) * step(1e-4, c.a);
        } else if (mode == 2) {
            tapMask = 1.0;
        }
        m += tapMask;
        l += y * c.a;
    }
    float wholeFrame = mode == 2 ? 1.0 : 0.0;
    fragColor = vec4(m * 0.25, wholeFrame, wholeFrame, l * 0.25);
}
)GLSL";

}  // namespace shaders
