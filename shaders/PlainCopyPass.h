#pragma once

// A texture stretched over the whole target with the texture's own filtering.
namespace shaders {

inline constexpr const char* kPlainCopyFS = R"GLSL(#version 410 core
in vec2 uv;
out vec4 fragColor;

uniform sampler2D src;

void main()
{
    fragColor = texture(src, uv);
}
)GLSL";

}  // namespace shaders
