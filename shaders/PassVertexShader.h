#pragma once

// Vertex stage shared by every analysis and copy pass: the screen quad's
// clip-space position passes through and uv runs 0..1 over the target.
namespace shaders {

inline constexpr const char* kPassVS = R"GLSL(#version 410 core
layout(location = 0) in vec4 vPosition;
layout(location = 1) in vec2 vUV;
out vec2 uv;

void main()
{
    gl_Position = vPosition;
    uv = vUV;
}
)GLSL";

}  // namespace shaders
