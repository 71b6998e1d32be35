/*
 * Calls a plugin's GL setup and draw directly on a target and input texture that it owns. Create
 * comes first, then Setup, then any number of draws. Draw leaves framebuffer 0 bound and the
 * viewport at the target's size.
 */
#include "support/DirectFrame.h"

namespace qgtest {

bool DirectFrame::Create(int width, int height, const ffglhost::RgbaImage& picture, int hardwareWidth,
                         int hardwareHeight)
{
    std::string error;
    // Transparent black, handed over for the texture area that the picture does not fill.
    const std::uint8_t padding[4] = {0, 0, 0, 0};
    return target_.Create(width, height, &error) &&
           input_.Create(picture, hardwareWidth, hardwareHeight, padding, &error);
}

void DirectFrame::Release()
{
    input_.Release();
    target_.Release();
}

bool DirectFrame::Setup(ffglqs::Plugin& effect) const
{
    const FFGLViewportStruct viewport{0, 0, static_cast<FFUInt32>(target_.width),
                                      static_cast<FFUInt32>(target_.height)};
    return effect.SetupGl(viewport) == ffgl::kSuccess;
}

FFResult DirectFrame::Draw(ffglqs::Plugin& effect, bool withInput) const
{
    // A local copy, because this method is const and the frame takes a pointer to a mutable
    // record.
    FFGLTextureStruct record = input_.record;
    FFGLTextureStruct* records[1] = {&record};
    ProcessOpenGLStruct frame{withInput ? 1u : 0u, withInput ? records : nullptr, target_.framebuffer};
    glBindFramebuffer(GL_FRAMEBUFFER, target_.framebuffer);
    glViewport(0, 0, target_.width, target_.height);
    const FFResult result = effect.DrawFrame(frame);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return result;
}

FFResult DirectFrame::Draw(ffglqs::Plugin& effect, double hostTime) const
{
    effect.SetHostTime(hostTime);
    return Draw(effect);
}

ffglhost::RgbaImage SquareOn(int width, int height, const unsigned char background[4], const unsigned char square[4],
                             int x, int y, int side)
{
    ffglhost::RgbaImage image = ffglhost::MakeSolidImage(width, height, background);
    // Cut off at the right and top edges: x = 6 and side = 4 in a width of 8 fills columns 6 and
    // 7. x and y must not be negative.
    for (int j = y; j < y + side && j < height; ++j)
        for (int i = x; i < x + side && i < width; ++i)
            for (int c = 0; c < 4; ++c)
                image.At(i, j)[c] = square[c];
    return image;
}

} // namespace qgtest
