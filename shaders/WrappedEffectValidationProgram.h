#pragma once

// A complete effect program around the common prelude and the main wrapper,
// with all three output-stage sections switched on, so the GLSL validator sees
// every line of both texts. The plugin never compiles it.

#include "shaders/CommonPrelude.h"
#include "shaders/MainWrapper.h"
#include "shaders/ValidationPrograms.h"

namespace shaders {
namespace validation {

inline constexpr const char* kWrappedEffectParts[] = {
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
    "uniform float Scope;\nuniform float Mask_Source;\nuniform float Luma_Key;\nuniform float Inertia;\n"
    "uniform float Studio_3D;\nuniform float Motion_Mode;\nuniform float Motion;\n"
    "#define FX_GENERIC_INERTIA 1\n#define FX_MAKE_3D 1\n#define FX_MOTION_REVEAL 1",
    kWrapperDeclarations,
    kCommonPrelude,
    // A stand-in effect that touches the helpers the wrapper does not call.
    "void fxMainQar() {\n"
    "    vec2 uv = fxUV / maxUV;\n"
    "    vec3 col = vol3D(srcRGB(uv), uv, 0.5) * luma(hash32(uv)) + grad4(fbm3(vec3(uv, time)), vec3(0.0),\n"
    "        hex(0xFF8000), vec3(hash22(uv), hash11(uv.x)), vec3(maskAt(uv)));\n"
    "    float alpha = stateCell(uv).a + preCell(uv).a + stateAt(uv).a + preAt(uv).a + echoAt(2, uv).a\n"
    "        + motionAt(uv).r + PX() + vnoise(rot2(PI) * toP(uv)) + toUV(vec2(TAU)).x + inertiaP(uv).x + bodyVelP(uv).y;\n"
    "    hudOver(col, alpha, vol3DPM(vec4(col, 1.0), fxUV0, 1.0));\n"
    "    fragColor = safePM(over(outPM(col, alpha), vec4(fieldGrad(uv, 1), 0.0, 1.0)));\n"
    "}\n",
    kMainWrapper,
};
inline constexpr auto kWrappedEffectProgram = JoinTexts<JoinedSize(kWrappedEffectParts)>(kWrappedEffectParts);

}  // namespace validation
}  // namespace shaders
