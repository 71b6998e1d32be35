// What the effect memory stages read from the frame, gathered once after the
// fields stage, and the draw that the pre-pass and the state passes share.
#pragma once

#include "fx/AnalysisFields.h"
#include "fx/EffectProgramInputs.h"
#include "gl/FramebufferBindingScope.h"
#include "gl/PassDraw.h"
#include "gl/RenderTarget.h"
#include "gl/GlScopes.h"
#include "plugin/Plugin.h"
#include "plugin/ScreenQuad.h"
#include "plugin/ShaderProgram.h"

#include <initializer_list>
#include <optional>

namespace fx {

struct MemoryFrame {
    // Saved viewport, host framebuffer bindings, host time, maxUV, sizes.
    const FieldFrame* field = nullptr;
    GLuint workingInput = 0;
    GLuint maskField = 0;
    // 0 while the motion field switch is off.
    GLuint motionField = 0;
    GLuint physField = 0;
    // Written this frame when the relief or the volume lighting is on.
    ReliefPackTextures relief;
    // The bar count as it stood before this frame's main stage, plus the phase.
    float beatClock = 0.0f;
};

// One pass of the effect's own pre-pass or state program over `target`: the
// driver's default and parameter uniforms, `resolution`, the input picture and
// the analysis fields, then `extraInputs` (a texture of 0 is left unbound) and
// whatever setUniforms(program) adds. Bindings are undone on return; the
// viewport is left at the target's size for the stage to restore once.
template <class SetUniforms>
void DrawMemoryPass(const gl::RenderTarget& target, ffglqs::Plugin& plugin, ffglqs::ShaderProgram& program,
                    const ffglqs::ScreenQuad& quad, const MemoryFrame& m, float resolutionX, float resolutionY,
                    std::initializer_list<gl::PassInput> extraInputs, SetUniforms&& setUniforms)
{
    const FieldFrame& f = *m.field;
    gl::FramebufferBindingScope boundTarget(target.framebuffer, f.host);
    glViewport(0, 0, target.width, target.height);
    gl::ScopedProgramBinding boundProgram(program.Name());
    plugin.SendDefaultUniforms(program);
    plugin.SendParamUniforms(program);
    program.SetVec2(kResolutionUniform, resolutionX, resolutionY);

    ScopedSampler boundInput(program, kInputSampler, m.workingInput);
    program.SetVec2(kMaxUvUniform, f.maxU, f.maxV);
    ScopedSampler boundMask(program, kMaskFieldSampler, m.maskField);
    program.SetVec2(kFieldTexelUniform, f.texelX, f.texelY);
    program.SetFloat(kBeatClockUniform, m.beatClock);
    std::optional<ScopedSampler> boundMotion;
    if (m.motionField != 0) {
        boundMotion.emplace(program, kMotionFieldSampler, m.motionField);
    }
    ScopedSampler boundPhys(program, kPhysFieldSampler, m.physField);
    ScopedReliefPack boundRelief(program, m.relief);

    std::optional<gl::ScopedTextureBinding> bound[gl::kMaxPassInputs];
    std::size_t n = 0;
    for (const gl::PassInput& input : extraInputs) {
        if (input.texture == 0 || n == gl::kMaxPassInputs) {
            continue;
        }
        bound[n++].emplace(input.unit, input.texture);
        program.SetInt(input.sampler, static_cast<int>(input.unit));
    }
    setUniforms(program);
    quad.Draw();
}

} // namespace fx
