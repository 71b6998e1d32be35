/*
 * Carries a float image from frame to frame by drawing into one member of a pair while sampling
 * the other, then flipping. Run settles the size first, then the time step, then a clear if one is
 * due, and draws last; the order matters because a new allocation raises fresh_, which the step
 * decision reads. A size_ of 0 x 0 marks the pair as unusable.
 */
#include "fx/StateMemory.h"

#include "fx/MemorySizes.h"
#include "gl/PassDraw.h"
#include "fx/PrePass.h"

namespace fx {

// Both members must be created, or the pair counts as unusable. fresh_ rises only on success and
// tells Run that the new storage still needs its first clear.
bool StateMemory::Allocate(Size2 size)
{
    pair_.Release();
    const bool ok = pair_.member[0].Create(size.width, size.height, GL_RGBA16F) &&
                    pair_.member[1].Create(size.width, size.height, GL_RGBA16F);
    size_ = ok ? size : Size2{};
    fresh_ = ok;
    return ok;
}

void StateMemory::Run(ffglqs::Plugin& plugin, const StateSettings& settings, const MemoryFrame& m, const PrePass* pre,
                      ffglqs::ShaderProgram& program, const ffglqs::ScreenQuad& quad)
{
    const FieldFrame& f = *m.field;
    const Size2 size = CappedMemorySize(f.viewport[2], f.viewport[3], settings.scale);
    if (size.width != size_.width || size.height != size_.height || !pair_.member[0].Exists()) {
        Allocate(size);
    }

    // lastTime_ must still hold the previous Run's time here; storing the new one first would hide
    // a gap.
    const StateStep step = DecideStateStep(fresh_, lastTime_, f.hostTime);
    step_ = step.dt;
    lastTime_ = f.hostTime;
    cleared_ = false;
    if (step.reset && size_.width > 0) {
        // Fresh GL storage is undefined, and a long gap makes the old memory
        // meaningless: both members start from zero.
        gl::ClearTarget(pair_.member[0]);
        gl::ClearTarget(pair_.member[1]);
        fresh_ = false;
        cleared_ = true;
    }
    // With no iterations the clock and the clear are already dealt with, and Bind still offers the
    // memory as it stands.
    if (size_.width == 0 || settings.iterations <= 0) {
        return;
    }

    const GLuint preTexture = pre != nullptr ? pre->Texture() : 0;
    const Size2 preSize = pre != nullptr ? pre->Size() : Size2{};
    for (std::int32_t i = 0; i < settings.iterations; ++i) {
        DrawMemoryPass(pair_.Next(), plugin, program, quad, m, static_cast<float>(f.viewport[2]),
                       static_cast<float>(f.viewport[3]),
                       {kStateSampler.With(pair_.Current().colourTexture), kPreSampler.With(preTexture)},
                       [&](ffglqs::ShaderProgram& p) {
                           p.SetInt("stateIter", static_cast<int>(i));
                           p.SetVec2(kStateTexelUniform, 1.0f / static_cast<float>(size_.width),
                                     1.0f / static_cast<float>(size_.height));
                           // Every pass gets the same step, not a share of it: three iterations at
                           // 1/60 each receive 1/60.
                           p.SetFloat(kStateDtUniform, step_);
                           // A texture of 0 comes with a 0 x 0 size, so this test also prevents a
                           // division by zero.
                           if (preTexture != 0) {
                               p.SetVec2(kPreTexelUniform, 1.0f / static_cast<float>(preSize.width),
                                         1.0f / static_cast<float>(preSize.height));
                           }
                       });
        // The member just written becomes the next pass's input. Starting from member 0, three
        // passes write 1, 0, 1.
        pair_.Flip();
    }
    glViewport(f.viewport[0], f.viewport[1], f.viewport[2], f.viewport[3]);
}

void StateMemory::Bind(ffglqs::ShaderProgram& program, std::optional<ScopedSampler>& unit) const
{
    if (size_.width <= 0) {
        return;
    }
    unit.emplace(program, kStateSampler, pair_.Current().colourTexture);
    program.SetVec2(kStateTexelUniform, 1.0f / static_cast<float>(size_.width),
                    1.0f / static_cast<float>(size_.height));
    program.SetFloat(kStateDtUniform, step_);
}

void StateMemory::Release()
{
    pair_.Release();
    size_ = Size2{};
    lastTime_ = -1.0;
    fresh_ = false;
}

} // namespace fx
