/*
 * Keeps one reduced-size float target and redraws it on each Run that has a usable size. size_
 * doubles as the usable flag: at 0 x 0, Run draws nothing and Bind sets nothing. Bind hands the
 * shader what the last Run left in target_.
 */
#include "fx/PrePass.h"

#include "fx/MemorySizes.h"

namespace fx {

void PrePass::Run(ffglqs::Plugin& plugin, const PreSettings& settings, const MemoryFrame& m,
                  ffglqs::ShaderProgram& program, const ffglqs::ScreenQuad& quad)
{
    const FieldFrame& f = *m.field;
    const Size2 size = PrePassSize(f.renderSize, UnclampedRenderHeight(f.viewport[3], f.renderScale),
                                   settings.scale, settings.pixelLimit, settings.fixedSize);
    // A failed creation leaves size_ at 0 x 0, so the next Run tries again.
    if (size.width != size_.width || size.height != size_.height || !target_.Exists()) {
        target_.Release();
        // A fixed size is for effects that keep exact values in it.
        const GLenum format = settings.fixedSize.width > 0 ? GL_RGBA32F : GL_RGBA16F;
        size_ = target_.Create(size.width, size.height, format) ? size : Size2{};
    }
    if (size_.width == 0) {
        return;
    }
    DrawMemoryPass(target_, plugin, program, quad, m, static_cast<float>(f.renderSize.width),
                   static_cast<float>(f.renderSize.height), {}, [&](ffglqs::ShaderProgram& p) {
                       // One target texel in 0..1 coordinates: a 960 x 540 target gives 1/960 and
                       // 1/540.
                       p.SetVec2(kPreTexelUniform, 1.0f / static_cast<float>(size_.width),
                                 1.0f / static_cast<float>(size_.height));
                   });
    glViewport(f.viewport[0], f.viewport[1], f.viewport[2], f.viewport[3]);
}

void PrePass::Bind(ffglqs::ShaderProgram& program, std::optional<ScopedSampler>& unit) const
{
    if (size_.width <= 0) {
        return;
    }
    // The caller's optional owns the scope, so it outlives this call.
    unit.emplace(program, kPreSampler, target_.colourTexture);
    program.SetVec2(kPreTexelUniform, 1.0f / static_cast<float>(size_.width), 1.0f / static_cast<float>(size_.height));
}

void PrePass::Release()
{
    target_.Release();
    size_ = Size2{};
}

} // namespace fx
