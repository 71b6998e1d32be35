/*
 * Builds the GL surroundings in which plugin calls run and works out what a call changed in them.
 * Create goes in a fixed order, the environment settings first and the GL objects after the
 * context is current, and gives up at the first failure. ApplyHostState binds the host's state,
 * RememberState captures it and StateChanges compares a fresh capture with that one, so a
 * comparison means something only once the other two have run.
 */
#include "FuzzGlHost.h"

#include <cstdlib>

namespace qgfuzz {

namespace {

// The same driver settings the GL test suites run with.
void PinSoftwareGl()
{
    // A last argument of 0 leaves a variable alone that is already set. Mesa reads these as it
    // starts up, so they must precede the context.
    setenv("MESA_GL_VERSION_OVERRIDE", "4.1", 0);
    setenv("MESA_GLSL_VERSION_OVERRIDE", "410", 0);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    setenv("EGL_PLATFORM", "surfaceless", 0);
}

ffglhost::RgbaImage MakePicture()
{
    ffglhost::RgbaImage picture;
    picture.width = FuzzGlHost::kPictureWidth;
    picture.height = FuzzGlHost::kPictureHeight;
    picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height * 4);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            // Premultiplied: no channel above alpha.
            std::uint8_t* p = picture.At(x, y);
            // At x = 12, y = 0 alpha is 128 and red is 12 * 128 / 24 = 64.
            p[3] = static_cast<std::uint8_t>(((x + y) % 2) ? 255 : 128);
            p[0] = static_cast<std::uint8_t>(x * p[3] / picture.width);
            p[1] = static_cast<std::uint8_t>(y * p[3] / picture.height);
            p[2] = static_cast<std::uint8_t>(p[3] / 2);
        }
    }
    return picture;
}

} // namespace

bool FuzzGlHost::Create(std::string* error)
{
    PinSoftwareGl();
    context_ = ffglhost::HeadlessGlContext::Create(error);
    if (!context_) {
        return false;
    }
    if (!context_->MakeCurrent()) {
        *error = "the headless context cannot be made current";
        return false;
    }
    // Padding the plugin must never show: opaque magenta.
    const std::uint8_t padding[4] = {255, 0, 255, 255};
    if (!input_.Create(MakePicture(), kHardwareWidth, kHardwareHeight, padding, error) ||
        !framebuffer_.Create(kFramebufferSize, kFramebufferSize, error)) {
        return false;
    }
    glGenTextures(1, &deletedTexture_);
    glBindTexture(GL_TEXTURE_2D, deletedTexture_);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &deletedTexture_);
    if (!oddState_.Create()) {
        *error = "the host's own GL objects could not be made";
        return false;
    }
    ApplyHostState();
    return true;
}

void FuzzGlHost::ApplyHostState() const
{
    oddState_.Apply(framebuffer_.framebuffer, kFramebufferSize, kFramebufferSize);
}

void FuzzGlHost::RememberState()
{
    remembered_ = ffglhost::GlStateSnapshot::Capture();
}

std::string FuzzGlHost::StateChanges() const
{
    if (ffglhost::HeadlessGlContext::CurrentNativeHandle() != context_->NativeHandle()) {
        return "the host's GL context is no longer current\n";
    }
    return ffglhost::GlStateSnapshot::Differences(remembered_, ffglhost::GlStateSnapshot::Capture());
}

} // namespace qgfuzz
