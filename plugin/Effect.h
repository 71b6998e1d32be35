// An instance with one input texture: the fragment shader gets i_uv and
// inputTexture, and the base Render draws the effect program over the input.
#pragma once

#include "plugin/Plugin.h"

namespace ffglqs {

class Effect : public Plugin {
public:
    Effect();
    ~Effect() override;

    FFResult Render(const ProcessOpenGLStruct& frame) override;
};

// The first input's texture record, or nullptr when the frame has none usable
// (no record, or an empty allocation that would make maxUV divide by zero).
const FFGLTextureStruct* FirstInputTexture(const ProcessOpenGLStruct& frame);

} // namespace ffglqs
