#pragma once

// Temporal smoothing of the blurred mask field, per channel: a change of 0.35
// or more is taken at once, smaller ones are followed at rate amin.
namespace shaders {

inline constexpr const char* kMaskSmoothingFS = R"GLSL(#version 410 core
in vec2 uv;
out vec4 fragColor;

uniform sampler2D curTex;
uniform sampler2D prevTex;
uniform float amin;
uniform float warm;

void main()
{
    vec4 c = texture(curTex, uv);
    if (warm <= 0.5) {
        fragColor = c;
        return;
    }
    vec4 p = texture(prevTex, uv);
    vec4 k = clamp(amin + smoothstep(0.06, 0.35, abs(c - p)), 0.0, 1.0);
    // A weighted sum so that k == 1 yields c bit for bit; precise, so that no
    // compiler turns it into p + (c - p) * k.
    precise vec4 blended = p * (1.0 - k) + c * k;
    fragColor = blended;
}
)GLSL";

}  // namespace shaders
