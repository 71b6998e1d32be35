/*
 * Attaches the colour textures of several equal-sized render targets to one new framebuffer, so a
 * single draw can fill them all. Create turns bad lists away before it asks GL for a name, then
 * attaches and checks under a binding scope, and hands an incomplete framebuffer to Release.
 * Release empties the record, which Create needs before it can succeed again.
 */
#include "gl/MultiTargetFramebuffer.h"

#include "ffgl/FailureReport.h"
#include "gl/FramebufferBindingScope.h"
#include "gl/ReleaseNames.h"

namespace gl {
namespace {

// The list must not be empty, since its first element is read before the loop; Create tests the
// count first. A null first target fails the loop's null test before its width is read.
bool SameSizeTargets(std::initializer_list<const RenderTarget*> targets)
{
    const RenderTarget* first = *targets.begin();
    for (const RenderTarget* target : targets) {
        if (target == nullptr || !target->Exists() || target->width != first->width ||
            target->height != first->height) {
            return false;
        }
    }
    return true;
}

} // namespace

bool MultiTargetFramebuffer::Create(std::initializer_list<const RenderTarget*> targets)
{
    const std::size_t count = targets.size();
    if (framebuffer != 0 || count < 2 || count > kMaxFramebufferTargets || !SameSizeTargets(targets)) {
        const RenderTarget* first = count > 0 ? *targets.begin() : nullptr;
        ffgl::ReportFailure("multi-target framebuffer: needs 2 to %u existing targets of one size (%u given, the "
                            "first %dx%d)",
                            static_cast<unsigned>(kMaxFramebufferTargets), static_cast<unsigned>(count),
                            first != nullptr ? first->width : 0, first != nullptr ? first->height : 0);
        return false;
    }
    const RenderTarget& first = **targets.begin();
    glGenFramebuffers(1, &framebuffer);
    if (framebuffer == 0) {
        ffgl::ReportFailure("multi-target framebuffer %dx%d: GL gave no framebuffer name", first.width, first.height);
        return false;
    }
    width = first.width;
    height = first.height;
    // Declared outside the block so that the caller's bindings are back before a failure reaches
    // Release.
    GLenum status = 0;
    {
        FramebufferBindingScope bind(framebuffer);
        GLenum outputs[kMaxFramebufferTargets] = {};
        GLsizei n = 0;
        for (const RenderTarget* target : targets) {
            // List order fixes the output number: with three targets, n runs from 0 to 2 and draw
            // buffer 2 is the third target's texture.
            outputs[n] = GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(n);
            glFramebufferTexture2D(GL_FRAMEBUFFER, outputs[n], GL_TEXTURE_2D, target->colourTexture, 0);
            ++n;
        }
        // Part of the framebuffer's own state: set once here.
        glDrawBuffers(n, outputs);
        status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    }
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        ffgl::ReportFailure("multi-target framebuffer %dx%d: incomplete (status 0x%04x)", width, height, status);
        Release();
        return false;
    }
    return true;
}

void MultiTargetFramebuffer::Release()
{
    width = 0;
    height = 0;
    ReleaseName(glDeleteFramebuffers, framebuffer);
}

} // namespace gl
