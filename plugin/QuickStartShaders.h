// The vertex shader of effect programs and the lines every effect fragment
// shader starts with.
#pragma once

namespace ffglqs {

// i_uv covers the used part of the input texture, 0..maxUV, not 0..1.
inline constexpr const char* kQuickStartVertexShader = R"GLSL(#version 410 core
uniform vec2 maxUV;
layout(location = 0) in vec4 vPosition;
layout(location = 1) in vec2 vUV;
out vec2 i_uv;
void main()
{
    gl_Position = vPosition;
    i_uv = vUV * maxUV;
}
)GLSL";

inline constexpr const char* kQuickStartFragmentHeader = R"GLSL(#version 410 core
out vec4 fragColor;
uniform vec2 resolution;
uniform float time;
uniform float deltaTime;
uniform int frame;
uniform float bpm;
uniform float phase;
)GLSL";

// Added by effects, which read one input texture.
inline constexpr const char* kQuickStartEffectInputs = R"GLSL(in vec2 i_uv;
uniform sampler2D inputTexture;
)GLSL";

} // namespace ffglqs
