#pragma once

// The visible part of the input picture, resampled to the target's size.
namespace shaders {

inline constexpr const char* kInputCopyFS = R"GLSL(#version 410 core
in vec2 uv;
out vec4 fragColor;

uniform sampler2D inputTexture;
uniform vec2 maxUV;

void main()
{
    fragColor = texture(inputTexture, uv * maxUV);
}
)GLSL";

}  // namespace shaders
