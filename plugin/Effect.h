// An instance with one input texture: the fragment shader gets i_uv and
// inputTexture, and the base Render draws the effect program over the input.
#pragma once

#include "gl/HostInputCopy.h"
#include "plugin/Plugin.h"

namespace ffglqs {

class Effect : public Plugin {
public:
    Effect();
    ~Effect() override;

    FFResult Render(const ProcessOpenGLStruct& frame) override;
    // Also lets go of the input copy.
    FFResult ReleaseGl() override;

    const gl::HostInputCopy& InputCopy() const { return inputCopy_; }

protected:
    // The frame's input picture, copied into a texture of the plugin's own
    // (gl/HostInputCopy.h) that every pass reads; 0 for an input that cannot
    // be read as one picture, which is reported.
    GLuint CopyInput(const FFGLTextureStruct& input, const gl::FramebufferBindings& restore);

private:
    gl::HostInputCopy inputCopy_;
};

// The first input's texture record, or nullptr when the frame has none usable:
// no record, handle 0 or a name that is no texture, or a hardware size of 0 or
// smaller than the picture (maxUV would be infinite or above 1).
const FFGLTextureStruct* FirstInputTexture(const ProcessOpenGLStruct& frame);

} // namespace ffglqs
