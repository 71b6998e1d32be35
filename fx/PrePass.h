// The `pre` stage: the effect's pre-pass program draws the smooth, expensive
// part of the effect at a reduced size; the main stage and the state passes
// read it as preTex.
#pragma once

#include "fx/FrameSizes.h"
#include "fx/MemoryFrame.h"
#include "gl/RenderTarget.h"
#include "gl/GlScopes.h"
#include "plugin/Plugin.h"
#include "plugin/ScreenQuad.h"
#include "plugin/ShaderProgram.h"

#include <cstdint>
#include <optional>

namespace fx {

struct PreSettings {
    float scale = 0.5f; // of the render height
    double pixelLimit = 1036800.0;
    Size2 fixedSize; // used when its width is above 0
};

class PrePass {
public:
    // Makes the target when the size changed or it is missing, then draws the
    // pre-pass program into it. Ends with the saved viewport current.
    void Run(ffglqs::Plugin& plugin, const PreSettings& settings, const MemoryFrame& m,
             ffglqs::ShaderProgram& program, const ffglqs::ScreenQuad& quad);

    // Unit 4 of the bound program with preTex and preTexel; nothing when the
    // target is not usable.
    void Bind(ffglqs::ShaderProgram& program, std::optional<ScopedSampler>& unit) const;

    void Release();

    // 0 x 0 when the target is not usable.
    Size2 Size() const { return size_; }
    GLuint Texture() const { return size_.width > 0 ? target_.colourTexture : 0; }
    const gl::RenderTarget& Target() const { return target_; }

private:
    gl::RenderTarget target_;
    Size2 size_;
};

} // namespace fx
