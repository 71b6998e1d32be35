#pragma once

// Complete fragment programs, joined at compile time, around texts that are
// not programs by themselves: the math guard library, and the dot-screen
// effect after the common prelude (with its own main as the entry point).
// They exist so the GLSL validator sees those texts; the plugin never
// compiles them.

#include "shaders/CommonPrelude.h"
#include "shaders/JoinedText.h"
#include "shaders/KaloGlimmet.h"
#include "shaders/MainWrapper.h"
#include "shaders/MathGuards.h"

namespace shaders {
namespace validation {

inline constexpr const char* kGuardLibraryParts[] = {
    "#version 410 core\nout vec4 fragColor;\nuniform vec4 v;\n",
    kMathGuardLibrary,
    "void main() { fragColor = fxPow(v, v.wzyx) + fxSmoothstep(v.x, v.y, v); }\n",
};
inline constexpr auto kGuardLibraryProgram =
    JoinTexts<JoinedSize(kGuardLibraryParts)>(kGuardLibraryParts);

// The effect program's header and parameter uniforms, in host order.
inline constexpr const char* kKaloGlimmetParts[] = {
    "#version 410 core\n"
    "out vec4 fragColor;\n"
    "uniform vec2 resolution;\n"
    "uniform float time;\n"
    "uniform float deltaTime;\n"
    "uniform int frame;\n"
    "uniform float bpm;\n"
    "uniform float phase;\n"
    "in vec2 i_uv;\n"
    "uniform sampler2D inputTexture;\n"
    "uniform float Dot_Size;\nuniform float Gap;\nuniform float Glow;\nuniform float Hue;\n"
    "uniform float Tint;\nuniform float Volume_3D;\nuniform float Mix;\nuniform float Motion_Mode;\n"
    "uniform float Motion;\nuniform float Motion_Sens;\nuniform float Motion_Decay;\n"
    "uniform float Studio_3D;\nuniform float Debris;\nuniform float Collide;\nuniform float Ground;\n"
    "uniform float Material;\nuniform float Edge_Smooth;\nuniform float Inertia;\nuniform float Scope;\n"
    "uniform float Mask_Source;\nuniform float Luma_Key;\nuniform float Render_Scale;\n",
    kWrapperDeclarations,
    kCommonPrelude,
    kKaloGlimmetShader,
};
inline constexpr auto kKaloGlimmetProgram = JoinTexts<JoinedSize(kKaloGlimmetParts)>(kKaloGlimmetParts);

}  // namespace validation
}  // namespace shaders
