#pragma once

// One run of the separable mask blur at two radii. The horizontal run reads
// the mask from r and writes both blurs to g and b; the vertical run reads
// them back from g and b. r and a pass through. Taps beyond the edge rely on
// the target's clamp-to-edge wrapping.
namespace shaders {

inline constexpr const char* kFieldBlurFS = R"GLSL(#version 410 core
in vec2 uv;
out vec4 fragColor;

uniform sampler2D src;
uniform vec2 dir;
uniform float passIndex;

void main()
{
    vec4 c = texture(src, uv);
    bool horizontal = passIndex < 0.5;

    // Small kernel: sigma 2 texels, 9 taps.
    float smallSum = 0.0;
    float smallWeight = 0.0;
    for (int i = -4; i <= 4; ++i) {
        float w = exp(-float(i * i) / 8.0);
        vec4 t = texture(src, uv + dir * float(i));
        smallSum += w * (horizontal ? t.r : t.g);
        smallWeight += w;
    }

    // Large kernel: sigma 4 taps at a stride of 3 texels (sigma 12 texels).
    float largeSum = 0.0;
    float largeWeight = 0.0;
    for (int i = -7; i <= 7; ++i) {
        float w = exp(-float(i * i) / 32.0);
        vec4 t = texture(src, uv + dir * float(i) * 3.0);
        largeSum += w * (horizontal ? t.r : t.b);
        largeWeight += w;
    }

    fragColor = vec4(c.r, smallSum / smallWeight, largeSum / largeWeight, c.a);
}
)GLSL";

}  // namespace shaders
