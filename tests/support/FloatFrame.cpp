/*
 * Runs an effect with a picture texture as input and an RGBA32F framebuffer as output. Setup and
 * Resize tell the effect the target's size, and Draw uses that same size for the GL viewport, so
 * size changes must go through Resize to keep the two in step.
 */
#include "support/FloatFrame.h"

#include <string>

namespace qgtest {

bool FloatFrame::Create(int width, int height, const ffglhost::RgbaImage& picture)
{
    std::string error;
    return target_.Create(width, height) && input_.Create(picture, &error);
}

void FloatFrame::Release()
{
    input_.Release();
    target_.Release();
}

bool FloatFrame::Setup(ffglqs::Plugin& effect) const
{
    const FFGLViewportStruct viewport{0, 0, static_cast<FFUInt32>(target_.width),
                                      static_cast<FFUInt32>(target_.height)};
    return effect.SetupGl(viewport) == ffgl::kSuccess;
}

bool FloatFrame::Resize(ffglqs::Plugin& effect, int width, int height)
{
    // Create drops the old target first, so a failure here leaves no framebuffer, and the effect
    // is not told of a new viewport.
    if (!target_.Create(width, height))
        return false;
    const FFGLViewportStruct viewport{0, 0, static_cast<FFUInt32>(width), static_cast<FFUInt32>(height)};
    return effect.SetViewport(viewport) == ffgl::kSuccess;
}

FFResult FloatFrame::Draw(ffglqs::Plugin& effect, double hostTime) const
{
    effect.SetHostTime(hostTime);
    // The frame takes non-const pointers, so it gets a local copy of the record.
    FFGLTextureStruct record = input_.record;
    FFGLTextureStruct* records[1] = {&record};
    ProcessOpenGLStruct frame{1u, records, target_.framebuffer};
    glBindFramebuffer(GL_FRAMEBUFFER, target_.framebuffer);
    glViewport(0, 0, target_.width, target_.height);
    const FFResult result = effect.DrawFrame(frame);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return result;
}

ffglhost::RgbaImage RedPicture(int width, int height, unsigned char red)
{
    const std::uint8_t rgba[4] = {red, 40, 60, 255};
    return ffglhost::MakeSolidImage(width, height, rgba);
}

} // namespace qgtest
