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
out vec4 fragColor; // the program's output, premultiplied RGBA
uniform vec2 resolution; // size in pixels of the target being drawn
uniform float time; // seconds on the plugin's clock
uniform float deltaTime; // seconds since the previous frame
uniform int frame; // frames drawn so far
uniform float bpm; // the host's tempo, beats per minute
uniform float phase; // the host's bar phase, 0..1
)GLSL";

// Added by effects, which read one input texture.
inline constexpr const char* kQuickStartEffectInputs = R"GLSL(in vec2 i_uv; // input-texture coordinate; in an effect's text it is where the effect samples, which moves with the body
uniform sampler2D inputTexture; // the frame's input picture, premultiplied (read it with srcPM)
)GLSL";

} // namespace ffglqs
