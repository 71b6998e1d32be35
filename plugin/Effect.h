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

// The first input's texture record, or nullptr when the frame has none usable:
// no record, handle 0 or a name that is no texture, or a hardware size of 0 or
// smaller than the picture (maxUV would be infinite or above 1).
const FFGLTextureStruct* FirstInputTexture(const ProcessOpenGLStruct& frame);

} // namespace ffglqs
