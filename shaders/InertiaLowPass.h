#pragma once

// Averages the spring displacement over a disc of 0.04 picture heights with
// nine golden-angle taps, once per frame for large outputs, so the output
// stage takes one sample per pixel instead of nine.
namespace shaders {

inline constexpr const char* kInertiaFS = R"GLSL(#version 410 core
in vec2 uv;
out vec4 fragColor;

uniform sampler2D physTex;
uniform float aspYX;

void main()
{
    vec2 sum = 2.0 * texture(physTex, clamp(uv, 0.0, 1.0)).ba;
    for (int k = 1; k <= 8; ++k) {
        float theta = 2.39996 * float(k);
        float r = 0.04 * sqrt(float(k) / 8.0);
        // aspYX makes the disc round on screen.
        vec2 o = vec2(cos(theta) * r * aspYX, sin(theta) * r);
        sum += texture(physTex, clamp(uv + o, 0.0, 1.0)).ba;
    }
    fragColor = vec4(sum / 10.0, 0.0, 1.0);
}
)GLSL";

}  // namespace shaders
